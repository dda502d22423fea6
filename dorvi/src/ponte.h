// The page's bridge `ponte`, the same in both shells: the script that gives the page
// `ponte.invoke` and `ponte.listen` (ponte.js), the calls it posts and the messages it gets back.
// A shell only injects the script, hands over what the page posts and delivers what comes back.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

// The shell's message channel in the page.
enum class MeioPonte { webkit, webview2 };

// Our page's origin in the shell of that channel, without the closing "/".
std::string_view origem_pagina(MeioPonte meio);

// Whether `endereco` lies in our page's origin: the origin and then "/", compared exactly, so
// that neither another scheme nor a host that only begins like ours passes.
bool da_nossa_origem(MeioPonte meio, std::string_view endereco);

// The bridge script for that channel, to run at the start of every document of our origin.
std::string script_ponte(MeioPonte meio);

// One message the page posted, {id, cmd, args}: the command runs through tratar_comando and
// `responder` gets the answer, {id, ok: true, valor} or {id, ok: false, erro}, as JSON text,
// exactly once, possibly from another thread. A message without a numeric id cannot be
// answered and is dropped; one without a text `cmd` is answered with "pedido inválido".
void atender_mensagem(Aplicativo& app, std::string_view mensagem,
                      std::function<void(std::string)> responder);

// The message that hands an event to the page's listeners: {evento, payload}, as JSON text.
std::string mensagem_evento(std::string_view evento, const nlohmann::ordered_json& payload);

}  // namespace nuvra::dorvi
