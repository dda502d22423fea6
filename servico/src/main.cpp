// The installer service's entry: wires the host to the socket server.
int main() {
    return 0;
}
