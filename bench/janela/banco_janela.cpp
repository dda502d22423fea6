// Measures NuvraDorvi against the bare window, in the same run: launch until the window is
// mapped, a later launch's hand-off, and idle PSS (app + web processes) hidden after shown.
// Needs an X display and a session bus (bench/janela/medir provides both).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

pid_t lancar(const std::vector<std::string>& argumentos, bool grupo_proprio) {
    std::vector<char*> argv;
    for (const auto& a : argumentos)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    if (grupo_proprio) {
        posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&atributos, 0);
    }
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &acoes, &atributos, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    return pid;
}

double ms_desde(Relogio::time_point inicio) {
    return std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count();
}

// Waits for a top-level window titled `titulo` to be mapped; returns it, or 0 after 30 s.
Window esperar_mapa(Display* tela, const std::string& titulo) {
    auto fim = Relogio::now() + std::chrono::seconds(30);
    while (Relogio::now() < fim) {
        while (XPending(tela)) {
            XEvent e;
            XNextEvent(tela, &e);
            if (e.type != MapNotify) continue;
            char* nome = nullptr;
            bool achou = XFetchName(tela, e.xmap.window, &nome) && nome && titulo == nome;
            if (nome) XFree(nome);
            if (achou) return e.xmap.window;
        }
        pollfd p{ConnectionNumber(tela), POLLIN, 0};
        poll(&p, 1, 5);
    }
    return 0;
}

void fechar(Display* tela, Window janela) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = janela;
    e.xclient.message_type = XInternAtom(tela, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(tela, "WM_DELETE_WINDOW", False));
    XSendEvent(tela, janela, False, NoEventMask, &e);
    XFlush(tela);
}

// PSS in KiB of `raiz` and every process below it.
long pss_da_arvore(pid_t raiz) {
    std::map<pid_t, pid_t> pais;
    for (const auto& d : fs::directory_iterator("/proc")) {
        pid_t pid = std::atoi(d.path().filename().c_str());
        if (pid <= 0) continue;
        std::ifstream stat(d.path() / "stat");
        std::string linha;
        std::getline(stat, linha);
        auto fecha = linha.rfind(')');
        if (fecha == std::string::npos) continue;
        char estado;
        int pai;
        if (std::sscanf(linha.c_str() + fecha + 1, " %c %d", &estado, &pai) == 2) pais[pid] = pai;
    }
    long total = 0;
    for (const auto& [pid, pai] : pais) {
        pid_t p = pid;
        while (p > 1 && p != raiz)
            p = pais.count(p) ? pais[p] : 0;
        if (p != raiz) continue;
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string campo;
        long kib;
        while (rollup >> campo)
            if (campo == "Pss:" && rollup >> kib) {
                total += kib;
                break;
            }
    }
    return total;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Medidas {
    std::vector<double> mapa, entrega;
    std::vector<double> pss;
};

void medir(Display* tela, const std::string& exe, const std::string& titulo, Medidas& m) {
    XSync(tela, True);
    auto inicio = Relogio::now();
    pid_t app = lancar({exe}, true);
    Window janela = esperar_mapa(tela, titulo);
    m.mapa.push_back(janela ? ms_desde(inicio) : -1);

    for (int i = 0; i < 10; ++i) {
        auto t = Relogio::now();
        pid_t p = lancar({exe, "--bandeja"}, false);
        waitpid(p, nullptr, 0);
        m.entrega.push_back(ms_desde(t));
    }

    std::this_thread::sleep_for(std::chrono::seconds(3));
    if (janela) fechar(tela, janela);
    std::this_thread::sleep_for(std::chrono::seconds(8));
    m.pss.push_back(pss_da_arvore(app) / 1024.0);

    kill(-app, SIGKILL);
    waitpid(app, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
    int rodadas = argc > 1 ? std::atoi(argv[1]) : 3;
    Display* tela = XOpenDisplay(nullptr);
    if (!tela) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSelectInput(tela, DefaultRootWindow(tela), SubstructureNotifyMask);

    Medidas nossa, nua;
    for (int i = 0; i < rodadas; ++i) {
        medir(tela, NUVRA_DORVI_EXE, "Nuvra Dorvi", nossa);
        medir(tela, JANELA_NUA_EXE, "Janela Nua", nua);
    }
    std::printf("%-34s %12s %12s %8s\n", "medida (mediana)", "NuvraDorvi", "janela nua", "razão");
    auto linha = [](const char* nome, double a, double b) {
        std::printf("%-34s %12.1f %12.1f %8.2f\n", nome, a, b, a / b);
    };
    linha("lançamento até a janela (ms)", mediana(nossa.mapa), mediana(nua.mapa));
    linha("segunda execução, entrega (ms)", mediana(nossa.entrega), mediana(nua.entrega));
    linha("PSS escondida após mostrada (MiB)", mediana(nossa.pss), mediana(nua.pss));
    return 0;
}
