#include "app/shell/host_callbacks.h"

extern "C" {

int16_t TESSARYMYCOMPILE(TessParserEnv *, const char *, int16_t) {
    // No host function yet: the name is not the program's.
    return -1;
}

int16_t TESSARYMYEXECUTE(TessParserEnv *, uint16_t) {
    // Never called while compile knows no function; an id that reaches it
    // anyway is not a function ("Invalid Function").
    return 525;
}
}
