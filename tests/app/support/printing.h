// What the printing tests share: the profile's printer made a PDF file for
// the length of a test, and the tools that read a PDF back.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/fixtures.h"

namespace tess::test {

// The profile's printer prints to the PDF file path, for the life of the
// object; the profile before it comes back afterwards.
class PdfProfile {
public:
    explicit PdfProfile(const std::string &path) {
        write_file(dir_.file("win.ini"), "[windows]\ndevice=Tessary PDF,PDF," + path + "\n");
        old_ = std::getenv("TESSARY_PROFILE") ? std::getenv("TESSARY_PROFILE") : "";
        setenv("TESSARY_PROFILE", dir_.file("win.ini").c_str(), 1);
        platform::profile_reload();
    }
    ~PdfProfile() {
        setenv("TESSARY_PROFILE", old_.c_str(), 1);
        platform::profile_reload();
    }
    PdfProfile(const PdfProfile &) = delete;
    PdfProfile &operator=(const PdfProfile &) = delete;

private:
    TempDir dir_;
    std::string old_;
};

// What a tool (pdftotext, pdfinfo, ...) writes on its standard output;
// empty when it does not end within 30 seconds.
inline std::string tool_output(const QString &tool, const QStringList &args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000))
        return {};
    return p.readAllStandardOutput().toStdString();
}

// The text of a PDF file by pages, as `pdftotext -layout` lays it out.
inline std::vector<std::string> pdf_pages(const std::string &pdf) {
    const std::string text = tool_output("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    std::vector<std::string> pages;
    size_t at = 0;
    for (size_t feed; (feed = text.find('\f', at)) != std::string::npos; at = feed + 1)
        pages.push_back(text.substr(at, feed - at));
    if (at < text.size() && text.find_first_not_of(" \n", at) != std::string::npos)
        pages.push_back(text.substr(at));
    return pages;
}

}  // namespace tess::test
