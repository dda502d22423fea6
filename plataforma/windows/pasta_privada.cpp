// The Windows form: files handed to the service wait in the user's temporary folder.
#include "plataforma/pasta_privada.h"

#include "plataforma/pastas.h"

namespace nuvra::plataforma {

// The temporary folder Windows gives a user is already that user's alone.
Resultado<std::filesystem::path> criar_pasta_de_entrega() {
    return pasta_temporaria();
}

void remover_pasta_de_entrega(const std::filesystem::path&) {}

}  // namespace nuvra::plataforma
