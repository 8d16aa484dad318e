// The default printer: the device that the printer font dialogs list
// fonts from and that printed output is measured for.
#pragma once

#include <QPrinter>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tess::app {

// The profile's entry "device" of section "windows": the device name, the
// driver name and the port, separated by commas (blanks after a comma are
// not part of the next name).
struct DeviceEntry {
    std::string device;
    std::string driver;
    std::string port;
    bool operator==(const DeviceEntry &) const = default;
};

// None when the value names no device.
std::optional<DeviceEntry> parse_device_entry(std::string_view value);

// The printer line of the print dialogs: pattern ("%s on %s", string
// 13314) with the device and the port of a device entry; none when the
// entry lacks either.
std::optional<QString> printer_line(std::string_view device_entry, const QString &pattern);
// The line for the profile's own entry, or "No Printer defined" (string
// 13316).
QString profile_printer_line();

// The default printer as a device to measure and list fonts for: the
// printer the profile's device entry names when it is installed, else the
// system's default printer, else (no printer installed) a PDF printer, so
// that output can always be made.
std::unique_ptr<QPrinter> default_printer_context();

}  // namespace tess::app
