/*
 * Keeps the parser's alias variables in step with the engine's work areas: a variable is added for
 * an area's alias and removed again before the tables are closed. Both paths read the alias from
 * the current area, so the area must be selected first.
 */
#include "app/run/alias_variables.h"

#include "app/run/run_expression.h"

namespace tess::app {
namespace {

constexpr int kAliasBuffer = 33;

// The current area's alias; the engine keeps aliases in upper case.
void current_alias(uint16_t engine, char (&alias)[kAliasBuffer]) {
    alias[0] = '\0';
    DBGETALIASDLL(engine, alias);
    alias[kAliasBuffer - 1] = '\0';
}

void delete_variable(TessParserEnv *env, const char *name) {
    const int16_t found = DBPARSERSEEKVAR(env, name);
    if (found >= 0)
        DBPARSERDELETEVAR(env, found);
}

}  // namespace

void add_alias_variable(uint16_t engine, TessParserEnv *env, int16_t area) {
    char alias[kAliasBuffer];
    current_alias(engine, alias);
    delete_variable(env, alias);
    // Area 0 is stored as 1.
    const double number = double(area) + 1;
    DBPARSERADDVAR(env, alias, 'R', reinterpret_cast<const char *>(&number), int16_t(sizeof number), 0);
}

void close_all_tables(AppState &app) {
    if (!app.engine)
        return;
    {
        LockedEnvironment env(app.parser_env);
        // This runs before DBCLOSEDLL because the aliases come from the open areas. Without a
        // parser environment the tables are still closed.
        for (int16_t area = DBNEXTAREADLL(app.engine, -1); area >= 0; area = DBNEXTAREADLL(app.engine, area)) {
            DBSELECTDLL(app.engine, area);
            if (!env.get())
                continue;
            char alias[kAliasBuffer];
            current_alias(app.engine, alias);
            delete_variable(env.get(), alias);
        }
    }
    DBCLOSEDLL(app.engine);
}

}  // namespace tess::app
