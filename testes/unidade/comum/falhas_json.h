// Faulty texts and where both JSON readers must place their fault (depth bound 2), so the
// cursor and the tree reader are held to one table.
#pragma once

#include <string>
#include <vector>

namespace nuvra::teste {

struct FalhaJson {
    std::string texto, fim;
};

inline std::vector<FalhaJson> falhas_json() {
    return {
        {"{\n  \"a\": tru\n}", " at line 2, column 8"},
        {"[1,]", " at line 1, column 4"},
        {"{} x", " at line 1, column 4"},
        {"", " at line 1, column 1"},
        {"[1,\n 2,\n 1e999]", " at line 3, column 2"},
        {"\xEF\xBB\xBF[]", " at line 1, column 1"},
        {"[\n[[]]]", " at line 2, column 2"},
        {std::string("[]\n \0x", 6), " at line 2, column 2"},
    };
}

}  // namespace nuvra::teste
