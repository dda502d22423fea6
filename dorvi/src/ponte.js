// The page's bridge `ponte`, run before the page's own scripts. The shell appends the name of its
// message channel as the argument: 'webkit' (WebKitGTK) or 'webview2'. Calls go out as
// {id, cmd, args}; the application sends back {id, ok, valor | erro} and {evento, payload}, as
// JSON values. Neither `ponte` nor the way in can be replaced by the page.
((meio) => {
  if (window.ponte) return;
  const canais = {
    webkit: {
      enviar: (mensagem) => window.webkit.messageHandlers.ponte.postMessage(mensagem),
      receber: (funcao) =>
        Object.defineProperty(window, '__nuvraPonte', {
          value: funcao, writable: false, configurable: false, enumerable: false,
        }),
    },
    webview2: {
      enviar: (mensagem) => window.chrome.webview.postMessage(mensagem),
      receber: (funcao) => window.chrome.webview.addEventListener('message', (e) => funcao(e.data)),
    },
  };
  const canal = canais[meio];
  const pendentes = new Map();
  const ouvintes = new Map();
  let proximaChamada = 0;
  let proximoOuvinte = 0;

  const invoke = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = ++proximaChamada;
      pendentes.set(id, { resolve, reject });
      try {
        canal.enviar({ id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        pendentes.delete(id);
        reject(e instanceof Error ? e.message : e);
      }
    });

  const listen = (evento, funcao) => {
    const id = ++proximoOuvinte;
    ouvintes.set(id, { evento: String(evento), funcao });
    return Promise.resolve(() => { ouvintes.delete(id); });
  };

  const entregar = (evento, payload) => {
    for (const { evento: nome, funcao } of [...ouvintes.values()]) {
      if (nome !== evento) continue;
      try { funcao({ event: evento, payload }); } catch (e) { console.error(e); }
    }
  };

  canal.receber((mensagem) => {
    if (mensagem === null || typeof mensagem !== 'object') return;
    if (typeof mensagem.evento === 'string') {
      entregar(mensagem.evento, mensagem.payload);
      return;
    }
    const chamada = pendentes.get(mensagem.id);
    if (!chamada) return;
    pendentes.delete(mensagem.id);
    // A failure rejects with the text itself, never an Error wrapping it.
    if (mensagem.ok === true) chamada.resolve(mensagem.valor);
    else chamada.reject(mensagem.erro);
  });

  Object.defineProperty(window, 'ponte', {
    value: Object.freeze({ invoke, listen }), writable: false, configurable: false, enumerable: false,
  });
})
