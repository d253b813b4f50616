// Linked with the whole of tarn_core and no Qt::Widgets: it exists only to fail the
// build when something in the core starts to need widgets.
int main() { return 0; }
