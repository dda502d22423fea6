// The desktop application's entry: wires the GTK shell to the core.
int main() { return 0; }
