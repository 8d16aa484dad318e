// The printer functions of the expression language, POPEN .. SETPY: a
// script opens a job of its own with POPEN and prints into it, or prints
// into the job of a running total or report.  Numbers are device units of
// the printer, relative to the printable area's top left corner; a font
// is a 56-byte character value made by PCREATEFONT.
#pragma once

#include <cstdint>
#include <string>

#include "app/environment/environment_model.h"
#include "app/scripting/host_functions.h"

namespace tess::app {

int16_t fn_popen(HostCall &c);
int16_t fn_pclose(HostCall &c);
int16_t fn_ptext(HostCall &c);
int16_t fn_ptext_font(HostCall &c);
int16_t fn_pdrawtext(HostCall &c);
int16_t fn_pdrawtext_font(HostCall &c);
int16_t fn_pskip(HostCall &c);
int16_t fn_peject(HostCall &c);
int16_t fn_pcol(HostCall &c);
int16_t fn_plin(HostCall &c);
int16_t fn_paborted(HostCall &c);
int16_t fn_pcreatefont(HostCall &c);
int16_t fn_pdeletefont(HostCall &c);
int16_t fn_pfontheight(HostCall &c);
int16_t fn_pfontwidth(HostCall &c);
int16_t fn_pfontheight_font(HostCall &c);
int16_t fn_pfontwidth_font(HostCall &c);
int16_t fn_pheight(HostCall &c);
int16_t fn_pwidth(HostCall &c);
int16_t fn_setpfontheight_font(HostCall &c);
int16_t fn_setpfontheight(HostCall &c);
int16_t fn_pdrawline(HostCall &c);
int16_t fn_setpx(HostCall &c);
int16_t fn_setpy(HostCall &c);

// A FontSpec as the 56-byte character value the functions hand out, and
// back; a value of another length is no font.
std::string encode_font(const FontSpec &font);
bool decode_font(std::string_view bytes, FontSpec &font);

// What the POPEN dialog shows, kept until the program ends.
struct PrintSettings {
    int copies = 1;
    char page_range = 'A';
    int from_page = 1;
    int to_page = 1;
    bool draft = false;
    bool preview = false;
    bool clipboard = false;
    int margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;  // characters and lines
};
PrintSettings &print_settings();

}  // namespace tess::app
