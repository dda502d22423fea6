// Build tool: writes a C++ source holding files as byte arrays and a table of them by key.
// Usage: embutir <saida.cpp> <funcao> <chave>=<arquivo>...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: embutir <saida.cpp> <funcao> <chave>=<arquivo>...\n");
        return 2;
    }
    std::string saida =
        "// Generated at build time by embutir.\n#include \"dorvi/src/ativos.h\"\n\n"
        "namespace nuvra::dorvi {\nnamespace {\n";
    std::string tabela;
    for (int i = 3; i < argc; ++i) {
        std::string par = argv[i];
        auto igual = par.find('=');
        if (igual == std::string::npos) return 2;
        std::string chave = par.substr(0, igual);
        std::ifstream arquivo(par.substr(igual + 1), std::ios::binary);
        if (!arquivo) {
            std::fprintf(stderr, "embutir: cannot read %s\n", par.c_str() + igual + 1);
            return 1;
        }
        std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(arquivo), {}};
        std::string nome = "d" + std::to_string(i - 3);
        saida += "const unsigned char " + nome + "[] = {";
        for (std::size_t j = 0; j < bytes.size(); ++j) {
            if (j % 24 == 0) saida += "\n";
            saida += std::to_string(bytes[j]) + ",";
        }
        if (bytes.empty()) saida += "0";
        saida += "};\n";
        tabela +=
            "        {\"" + chave + "\", {" + nome + ", " + std::to_string(bytes.size()) + "}},\n";
    }
    saida += "}  // namespace\n\nstd::span<const AtivoEmbutido> " + std::string(argv[2]) +
             "() {\n    static const AtivoEmbutido tabela[] = {\n" + tabela +
             "    };\n    return tabela;\n}\n\n}  // namespace nuvra::dorvi\n";
    std::ofstream destino(argv[1], std::ios::binary);
    destino << saida;
    return destino ? 0 : 1;
}
