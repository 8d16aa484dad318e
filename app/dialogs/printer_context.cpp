/*
 * Turns the profile's device entry into either a line of text or a printer object. Both paths
 * split the entry with the same parser, but the line needs a device and a port, while the printer
 * needs only a device name. Nothing is kept here between calls: the profile is asked again each
 * time.
 */
#include "app/dialogs/printer_context.h"

#include <QPrinterInfo>

#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

constexpr int kPrinterOnString = 13314;  // "%s on %s"
constexpr int kNoPrinterString = 13316;  // "No Printer defined"

// The next comma-separated name of value from pos on, blanks before it
// passed over; pos moves past its comma.
std::string next_name(std::string_view value, size_t &pos) {
    // Only leading blanks go; blanks before a comma stay in the name.
    while (pos < value.size() && value[pos] == ' ')
        ++pos;
    const size_t comma = value.find(',', pos);
    const size_t end = comma == std::string_view::npos ? value.size() : comma;
    std::string name(value.substr(pos, end - pos));
    // Without a further comma pos stops at the end, where later calls return empty names: "Laser"
    // gives that device with an empty driver and port.
    pos = comma == std::string_view::npos ? value.size() : comma + 1;
    return name;
}

}  // namespace

std::optional<DeviceEntry> parse_device_entry(std::string_view value) {
    size_t pos = 0;
    DeviceEntry entry;
    entry.device = next_name(value, pos);
    entry.driver = next_name(value, pos);
    entry.port = next_name(value, pos);
    if (entry.device.empty())
        return std::nullopt;
    return entry;
}

std::optional<QString> printer_line(std::string_view device_entry, const QString &pattern) {
    const std::optional<DeviceEntry> entry = parse_device_entry(device_entry);
    if (!entry || entry->port.empty())
        return std::nullopt;
    QString line = pattern;
    // Each pass fills the first %s left, so the order of the parts matters: "Laser,drv,LPT1:"
    // gives "Laser on LPT1:".
    for (const std::string &part : {entry->device, entry->port})
        if (const qsizetype at = line.indexOf(QStringLiteral("%s")); at >= 0)
            line.replace(at, 2, platform::qt::from_ansi(part));
    return line;
}

QString profile_printer_line() {
    return printer_line(platform::profile_string("windows", "device", ""), platform::qt::load_string(kPrinterOnString))
        .value_or(platform::qt::load_string(kNoPrinterString));
}

std::unique_ptr<QPrinter> default_printer_context() {
    const std::optional<DeviceEntry> entry = parse_device_entry(platform::profile_string("windows", "device", ""));
    QPrinterInfo info;
    if (entry)
        info = QPrinterInfo::printerInfo(platform::qt::from_ansi(entry->device));
    // Still null both when the profile names no device and when the named printer is not found.
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (!info.isNull())
        return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    return pdf;
}

}  // namespace tess::app
