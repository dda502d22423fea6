// The Linux form: the thread's file-system user and group and its supplementary groups become
// the client's for the call. Raw system calls, because the C library's setgroups changes every
// thread of the process; these change this thread alone, so no other work runs as the client.
#include "plataforma/arquivo_cliente.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "plataforma/linux/identidade_cliente.h"

namespace nuvra::plataforma {

namespace {

long definir_grupos(const std::vector<gid_t>& grupos) {
    return ::syscall(SYS_setgroups, grupos.size(), grupos.data());
}

// setfsuid and setfsgid report the previous value and never fail outright: a second call with
// an impossible id reads the current one back.
bool fsuid_e(uid_t uid) {
    return static_cast<uid_t>(::syscall(SYS_setfsuid, static_cast<uid_t>(-1))) == uid;
}
bool fsgid_e(gid_t gid) {
    return static_cast<gid_t>(::syscall(SYS_setfsgid, static_cast<gid_t>(-1))) == gid;
}

// Puts the thread back as the service. Going on as someone else is worse than stopping.
class Volta {
  public:
    Volta(uid_t uid, gid_t gid, std::vector<gid_t> grupos)
        : uid_(uid), gid_(gid), grupos_(std::move(grupos)) {}
    Volta(const Volta&) = delete;
    Volta& operator=(const Volta&) = delete;
    ~Volta() {
        ::syscall(SYS_setfsuid, uid_);
        ::syscall(SYS_setfsgid, gid_);
        if (definir_grupos(grupos_) != 0 || !fsuid_e(uid_) || !fsgid_e(gid_)) std::abort();
    }

  private:
    uid_t uid_;
    gid_t gid_;
    std::vector<gid_t> grupos_;
};

}  // namespace

bool com_direitos_do_cliente(const Peer& cliente, const std::function<void()>& acao) {
    if (!cliente.identidade) return false;
    const IdentidadeCliente& id = *cliente.identidade;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // The same user as the service: nothing to change (and a service that is not root could
    // not change it).
    if (id.uid == uid && id.gid == gid) {
        acao();
        return true;
    }
    const int n = ::getgroups(0, nullptr);
    if (n < 0) return false;
    std::vector<gid_t> meus(static_cast<std::size_t>(n));
    if (::getgroups(n, meus.data()) != n) return false;
    if (definir_grupos(id.grupos) != 0) return false;
    Volta volta(uid, gid, std::move(meus));
    ::syscall(SYS_setfsgid, id.gid);
    ::syscall(SYS_setfsuid, id.uid);
    if (!fsuid_e(id.uid) || !fsgid_e(id.gid)) return false;
    acao();
    return true;
}

bool caminho_local_aceito(const std::filesystem::path& caminho) {
    return caminho.is_absolute();
}

}  // namespace nuvra::plataforma
