// Run in the page once it has loaded (NUVRA_DORVI_TESTE_JS): reports what the page can and cannot
// do through console lines the test reads from the application's output.
(async () => {
  window.ponte.listen('pedido', (e) => console.log('PEDIDO ' + JSON.stringify(e.payload)));
  const out = {};

  let violacao = false;
  document.addEventListener('securitypolicyviolation', () => { violacao = true; });
  const inline = document.createElement('script');
  inline.textContent = 'window.__inline = true';
  document.body.appendChild(inline);
  await new Promise((r) => setTimeout(r, 50));
  out.inline_rodou = window.__inline === true;
  out.violacao = violacao;

  try { out.estado = await window.ponte.invoke('estado'); } catch (e) { out.estado_erro = String(e); }
  out.desconhecidos = {};
  for (const nome of ['Estado', 'estado ', 'plugin:opener|open_url', 'plugin:updater|check']) {
    try {
      await window.ponte.invoke(nome, {});
      out.desconhecidos[nome] = 'resolveu';
    } catch (e) {
      out.desconhecidos[nome] = e;
    }
  }
  try { await window.ponte.invoke('abrir', {}); } catch (e) { out.abrir_sem_id = typeof e; }

  const pagina = await fetch('/');
  out.csp = pagina.headers.get('content-security-policy');
  out.tipo = pagina.headers.get('content-type');
  console.log('PRONTO ' + JSON.stringify(out));

  // Leaving our origin must not happen: were the page replaced, this line would never appear.
  location.href = 'about:blank';
  setTimeout(() => console.log('AINDA ' + location.href), 300);
})();
