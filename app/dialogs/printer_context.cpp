#include "app/dialogs/printer_context.h"

#include <QPrinterInfo>

#include "platform/platform.h"
#include "platform/qt/charset.h"

namespace tess::app {
namespace {

// The next comma-separated name of value from pos on, blanks before it
// passed over; pos moves past its comma.
std::string next_name(std::string_view value, size_t &pos) {
    while (pos < value.size() && value[pos] == ' ')
        ++pos;
    const size_t comma = value.find(',', pos);
    const size_t end = comma == std::string_view::npos ? value.size() : comma;
    std::string name(value.substr(pos, end - pos));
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

std::unique_ptr<QPrinter> default_printer_context() {
    const std::optional<DeviceEntry> entry = parse_device_entry(platform::profile_string("windows", "device", ""));
    QPrinterInfo info;
    if (entry)
        info = QPrinterInfo::printerInfo(platform::qt::from_ansi(entry->device));
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (!info.isNull())
        return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    return pdf;
}

}  // namespace tess::app
