/* A library named libgtk-3.so.0 that is not GTK: it loads, and has none of
 * GTK's functions. Found first through LD_LIBRARY_PATH, it makes a machine
 * without GTK 3 for the chooser program. */
int tessaly_gtk_stub(void) { return 0; }
