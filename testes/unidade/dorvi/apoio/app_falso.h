// A recording application handle and a way to call a command and wait for its answer.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "comum/json_texto.h"
#include "dorvi/src/aplicativo.h"
#include "dorvi/src/comandos.h"
#include "dorvi/src/estado.h"

namespace nuvra::dorvi::teste {

struct EventoEmitido {
    std::string nome;
    std::string payload;
    bool operator==(const EventoEmitido&) const = default;
};

class AppFalso : public Aplicativo {
  public:
    void emitir(std::string_view evento, nlohmann::ordered_json payload) override {
        std::lock_guard trava(mutex_);
        eventos_.push_back({std::string(evento), texto_json(payload)});
    }
    void mostrar_janela() override { ++janelas_mostradas; }
    void encerrar(int) override {}
    Resultado<void> abrir_url(const std::string&) override { return {}; }
    void no_principal(std::function<void()> tarefa) override { tarefa(); }
    Estado& estado() override { return estado_; }

    std::vector<EventoEmitido> eventos() const {
        std::lock_guard trava(mutex_);
        return eventos_;
    }

    std::atomic<int> janelas_mostradas{0};

  private:
    mutable std::mutex mutex_;
    std::vector<EventoEmitido> eventos_;
    Estado estado_;
};

// A command call still running; `resposta()` waits for its one answer.
class Chamada {
  public:
    Chamada(Aplicativo& app, std::string_view nome, const nlohmann::json& argumentos) {
        auto promessa = std::make_shared<std::promise<Resultado<std::string>>>();
        futuro_ = promessa->get_future();
        auto respostas = std::make_shared<std::atomic<int>>(0);
        respostas_ = respostas;
        tratar_comando(app, nome, argumentos,
                       [promessa, respostas](Resultado<nlohmann::ordered_json> r) {
                           if (++*respostas > 1) return;
                           promessa->set_value(r ? Resultado<std::string>(texto_json(*r))
                                                 : falha(std::move(r.error())));
                       });
    }
    bool respondida() const { return *respostas_ > 0; }
    Resultado<std::string> resposta() {
        auto r = futuro_.get();
        EXPECT_EQ(*respostas_, 1) << "a command answers exactly once";
        return r;
    }

  private:
    std::future<Resultado<std::string>> futuro_;
    std::shared_ptr<std::atomic<int>> respostas_;
};

inline Resultado<std::string> chamar(Aplicativo& app, std::string_view nome,
                                     const nlohmann::json& argumentos = nlohmann::json::object()) {
    Chamada chamada(app, nome, argumentos);
    return chamada.resposta();
}

}  // namespace nuvra::dorvi::teste
