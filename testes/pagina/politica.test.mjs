import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import * as b from './banco.mjs';

let banco;
before(async () => { banco = await b.abrirNavegador(); });
after(() => banco.fechar());

test('the page runs under its content security policy, which refuses inline scripts', async () => {
  const html = await fs.readFile(path.join(b.ui, 'index.html'), 'utf8');
  b.paginasExtras.set('/com-inline.html',
    html.replace('<script src="dorvi.js">', '<script>window.__inline = true;</script><script src="dorvi.js">'));
  const casos = [
    // [page, violated directives, inline script ran]
    ['/index.html', [], false],
    ['/com-inline.html', ['script-src-elem'], false],
  ];
  for (const [caminho, violacoes, inline] of casos) {
    const { page, erros } = await b.abrirPagina(banco, { estado: b.estadoComConta, catalogo: { ok: b.catalogo } }, { caminho });
    await page.waitForSelector('.prog');
    // Fonts and logo load only when the policy lets them; a font that is absent would also fail here.
    const carregado = await page.evaluate(async () => {
      await Promise.all(['400', '500', '600'].map((p) => document.fonts.load(`${p} 14px Inter`)));
      await document.fonts.load('700 16px Montserrat');
      return {
        fontes: [...document.fonts].map((f) => `${f.family} ${f.weight} ${f.status}`),
        logos: [...document.querySelectorAll('img')].map((i) => i.naturalWidth),
        inline: window.__inline === true,
        violacoes: window.__banco.violacoes,
      };
    });
    assert.deepEqual(carregado, {
      fontes: ['Inter 400 loaded', 'Inter 500 loaded', 'Inter 600 loaded', 'Montserrat 100 900 loaded'],
      logos: [1024, 1024],
      inline,
      violacoes,
    }, caminho);
    assert.deepEqual(erros, []);
    await page.close();
  }
});
