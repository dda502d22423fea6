// One instance per Windows session of a user. The first process owns a session-local name and a
// message-only window; a later one hands its command line and working folder to that window.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/resultado.h"

namespace nuvra::dorvi {

struct Chamado {
    std::vector<std::string> argumentos;  // element 0 included
    std::string pasta;
    bool operator==(const Chamado&) const = default;
};

// What travels in the hand-over message, and back; none for anything malformed.
std::string codificar_chamado(const Chamado& chamado);
std::optional<Chamado> decodificar_chamado(std::string_view bytes);

// This process's own command line and working folder, as UTF-8 (a broken UTF-16 sequence
// becomes U+FFFD, so no argument stops the start).
Chamado chamado_deste_processo();

// The first instance's side. Its window receives later launches' command lines and runs the
// tasks other threads post to the main thread.
class Instancia {
  public:
    // Claims the session's name. None when another process holds it: that one is the first.
    static Resultado<std::optional<Instancia>> reivindicar(std::function<void(Chamado)> ao_receber);

    Instancia(Instancia&& outra) noexcept;
    Instancia& operator=(Instancia&&) = delete;
    Instancia(const Instancia&) = delete;
    ~Instancia();

    HWND janela() const { return janela_; }

  private:
    Instancia(HANDLE nome, HWND janela) : nome_(nome), janela_(janela) {}
    HANDLE nome_;
    HWND janela_;
};

// A later launch's side: finds the first instance's window within about a second, lets that
// process take the foreground and hands `chamado` over. False when it could not be reached.
bool entregar_a_primeira(const Chamado& chamado);

// Runs `tarefa` on the thread that owns the instance's window, after the current message.
bool postar_tarefa(HWND janela, std::function<void()> tarefa);

}  // namespace nuvra::dorvi
