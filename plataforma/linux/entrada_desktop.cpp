#include "plataforma/linux/entrada_desktop.h"

namespace nuvra::plataforma {

namespace {

bool controle(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// A string value: backslash and the line-breaking characters escaped; other control
// characters cannot be written and are dropped.
std::string valor(std::string_view texto) {
    std::string r;
    for (const char c : texto) {
        switch (c) {
            case '\\':
                r += "\\\\";
                break;
            case '\n':
                r += "\\n";
                break;
            case '\t':
                r += "\\t";
                break;
            case '\r':
                r += "\\r";
                break;
            case ' ':
                r += r.empty() ? "\\s" : " ";
                break;
            default:
                if (!controle(c)) r += c;
        }
    }
    return r;
}

// One Exec argument in double quotes: the four characters that keep a meaning there get a
// backslash, and a percent sign is doubled so it is no field code.
std::string argumento_citado(std::string_view texto) {
    std::string r = "\"";
    for (const char c : texto) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') r += '\\';
        if (c == '%') r += '%';
        r += c;
    }
    return r + "\"";
}

std::string sem_escapes(std::string_view v) {
    std::string r;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            r += v[i];
            continue;
        }
        switch (v[++i]) {
            case 's':
                r += ' ';
                break;
            case 'n':
                r += '\n';
                break;
            case 't':
                r += '\t';
                break;
            case 'r':
                r += '\r';
                break;
            default:
                r += v[i];
        }
    }
    return r;
}

std::optional<std::vector<std::string>> dividir_exec(std::string_view linha) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < linha.size()) {
        if (linha[i] == ' ' || linha[i] == '\t') {
            ++i;
            continue;
        }
        std::string arg;
        bool citado = false;
        for (; i < linha.size() && (citado || (linha[i] != ' ' && linha[i] != '\t')); ++i) {
            const char c = linha[i];
            if (c == '"') {
                citado = !citado;
            } else if (citado && c == '\\' && i + 1 < linha.size()) {
                arg += linha[++i];
            } else if (c == '%' && i + 1 < linha.size() && linha[i + 1] == '%') {
                arg += '%';
                ++i;
            } else {
                arg += c;
            }
        }
        if (citado) return std::nullopt;
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace

std::string texto_entrada_desktop(const Atalho& e) {
    std::string t = "[Desktop Entry]\nType=Application\n";
    t += "Name=" + valor(e.nome) + "\n";
    t += "Comment=" + valor(e.nome) + "\n";
    t += "Exec=" + valor(argumento_citado(e.alvo.string()) + " --abrir " + e.id) + "\n";
    t += "Icon=" + valor(e.icone.string()) + "\n";
    return t;
}

std::optional<std::vector<std::string>> argumentos_exec(std::string_view texto) {
    bool no_grupo = false;
    while (!texto.empty()) {
        const auto fim = texto.find('\n');
        std::string_view linha = texto.substr(0, fim);
        texto = fim == std::string_view::npos ? std::string_view() : texto.substr(fim + 1);
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        if (linha.starts_with('[')) {
            no_grupo = linha == "[Desktop Entry]";
            continue;
        }
        if (!no_grupo) continue;
        const auto igual = linha.find('=');
        if (igual == std::string_view::npos) continue;
        std::string_view chave = linha.substr(0, igual);
        while (!chave.empty() && chave.back() == ' ')
            chave.remove_suffix(1);
        if (chave != "Exec") continue;
        std::string_view v = linha.substr(igual + 1);
        while (!v.empty() && v.front() == ' ')
            v.remove_prefix(1);
        auto args = dividir_exec(sem_escapes(v));
        if (!args || args->empty()) return std::nullopt;
        args->erase(args->begin());
        return args;
    }
    return std::nullopt;
}

}  // namespace nuvra::plataforma
