// How the archive's name bytes become text: UTF-8 when the entry says so, code page 437
// otherwise, as readers of the format have always shown them.
#pragma once

#include <string>
#include <string_view>

namespace nuvra::servico {

// What a run of name bytes looks like: printable ASCII (with tab, CR and LF) only; otherwise
// UTF-8 by its lead and continuation bytes (the checksum-free test every reader applies);
// otherwise code page 437.
enum class FormaTexto { ascii, utf8, cp437 };
FormaTexto forma_do_texto(std::string_view bytes);

// Code page 437 as UTF-8, the control codes as the glyphs the code page gives them.
std::string de_cp437(std::string_view bytes);

}  // namespace nuvra::servico
