// Upper and lower case of table bytes, which are Windows ANSI (code page
// 1252).  Names, aliases and keys are compared in this case.
#pragma once

#include <cstddef>

namespace tess::engine {

unsigned char ansi_upper(unsigned char c);
unsigned char ansi_lower(unsigned char c);
void upper_in_place(char *s);
void upper_in_place(char *s, size_t n);
// Compares two NUL-terminated strings ignoring case.
bool equal_ignoring_case(const char *a, const char *b);

}  // namespace tess::engine
