// Which entries of a package may be written side by side, and which must wait their turn.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

#include "servico/src/nome_zip.h"

namespace nuvra::servico {

// The paths the parallel part of the unpacking has taken. Files written at once must not meet:
// the same file twice, a file where a folder is, or anything below a file would depend on which
// thread came first. Names are compared as this system's folders compare them (on Windows,
// "É.txt" and "é.txt" are one file); a name that may be another's short name ("LONGFI~1.TXT")
// meets every name, since which file it names is known only once the others are written.
class CaminhosOcupados {
  public:
    explicit CaminhosOcupados(RegrasNomes regras = regras_deste_sistema()) : regras_(regras) {}

    // Takes the entry's path and its folders; false, taking nothing, when it meets an earlier
    // entry: from then on the entries are written one after the other, in order.
    bool tomar(const std::filesystem::path& relativo, bool pasta);

  private:
    RegrasNomes regras_;
    std::unordered_map<std::string, bool> pasta_;  // path → whether it is a folder
};

}  // namespace nuvra::servico
