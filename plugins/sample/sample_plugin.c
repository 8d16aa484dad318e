/* A sample plug-in library: TWICE(n) doubles a number, GREETING() gives a
 * text, FAIL() raises error 1.  It shows the two exports of
 * include/tessary_plugin.h and the stack contract they follow. */
#include <string.h>

#include "tessary_plugin.h"

enum { kTwice, kGreeting, kFail };

int16_t TESSARY_PLUGIN_COMPILE(TessParserEnv *env, const char *name, int16_t argc) {
    (void)env;
    if (strcmp(name, "TWICE") == 0 && argc == 1)
        return kTwice;
    if (strcmp(name, "GREETING") == 0 && argc == 0)
        return kGreeting;
    if (strcmp(name, "FAIL") == 0 && argc == 0)
        return kFail;
    return -1;
}

int16_t TESSARY_PLUGIN_EXECUTE(TessParserEnv *env, uint16_t number) {
    switch (number) {
    case kTwice: {
        TessValueItem item;
        double value = 0;
        DBPARSERPOP(env, &item);
        DBPARSERGETNUMBER(env, &item, &value);
        DBPARSERFREETEMP(env, &item);
        DBPARSERPUSHNUMBER(env, value * 2, 0);
        return 0;
    }
    case kGreeting: {
        static const char text[] = "hello from a plug-in";
        DBPARSERPUSHTEMP(env, 'C', text, (int16_t)(sizeof text - 1), 0);
        return 0;
    }
    case kFail: return 1;
    }
    return 0;
}
