/* A shared library that is not a plug-in: it has neither export. */
int tessary_not_a_plugin(void) { return 0; }
