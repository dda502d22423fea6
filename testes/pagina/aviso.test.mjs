import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as b from './banco.mjs';

let banco;
before(async () => { banco = await b.abrirNavegador(); });
after(() => banco.fechar());

function lista(page) {
  return page.evaluate(() => ({
    aviso: document.querySelector('#aviso').hidden ? null : document.querySelector('#aviso').textContent,
    itens: [...document.querySelectorAll('#lista > *')].map((e) =>
      e.classList.contains('vazio') ? e.textContent : e.querySelector('h2').textContent),
  }));
}

test('a failed list shows the warning box and keeps the last cards', async () => {
  const vazio = 'Nenhum programa disponível ainda.';
  const { page } = await b.abrirPagina(banco, {
    estado: b.estadoComConta, catalogo: { erro: 'Sem conexão com o servidor.' },
  });
  const passos = [
    // [catalogue answer for the next reload, what the list shows after it]
    [null, { aviso: 'Sem conexão com o servidor.', itens: [vazio] }],
    [{ ok: b.catalogo }, { aviso: null, itens: ['Velmora Estúdio', 'Tinta', 'Quadro Branco'] }],
    [{ erro: 'A assinatura do catálogo não confere.' },
      { aviso: 'A assinatura do catálogo não confere.', itens: ['Velmora Estúdio', 'Tinta', 'Quadro Branco'] }],
    [{ ok: [] }, { aviso: null, itens: [vazio] }],
  ];
  let n = 1;
  for (const [resposta, esperado] of passos) {
    if (resposta) {
      await b.definir(page, 'catalogo', resposta);
      await page.click('#recarregar');
      n += 1;
    }
    await b.esperarChamadas(page, 'catalogo', n);
    await page.waitForSelector('#lista > *');
    assert.deepEqual(await lista(page), esperado);
  }
  await page.close();
});
