import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as b from './banco.mjs';

let banco;
before(async () => { banco = await b.abrirNavegador(); });
after(() => banco.fechar());

const cartao = (page, nome) => page.locator('article.prog', { has: page.locator('h2', { hasText: nome }) });

// What a card shows of its progress: the action buttons, then the bar (or null).
function estadoDoCartao(c) {
  return c.evaluate((e) => {
    const barra = e.querySelector('.barra');
    return {
      botoes: [...e.querySelectorAll('.acoes > button')].map((x) => [x.textContent, x.disabled]),
      barra: barra && {
        role: barra.getAttribute('role'),
        rotulo: barra.getAttribute('aria-label'),
        valor: barra.getAttribute('aria-valuenow'),
        largura: barra.firstElementChild.style.width,
      },
    };
  });
}

test('progress events make a card busy and the bar follow download and install', async () => {
  const { page } = await b.abrirPagina(banco, {
    estado: b.estadoComConta, catalogo: { ok: b.catalogo },
  }, { esquema: 'light' });
  const c = cartao(page, 'Velmora Estúdio');
  await c.waitFor();
  const casos = [
    // [event payload, aria-valuenow, fill width]
    [{ baixado: 2500000, total: 10000000, fase: 'baixando' }, '25', '25%'],
    [{ baixado: 1, total: 3, fase: 'baixando' }, '33', '33%'],
    [{ baixado: 5, total: 1000, fase: 'baixando' }, '1', '1%'],
    [{ baixado: 4096, total: 0, fase: 'baixando' }, '0', '0%'],
    [{ baixado: 0, total: 0, fase: 'instalando' }, '0', '100%'],
  ];
  for (const [progresso, valor, largura] of casos) {
    await b.emitir(page, 'progresso', { id: 'velmora-estudio', ...progresso });
    assert.deepEqual(await estadoDoCartao(c), {
      botoes: [['Atualizando…', true], ['Abrir', false]],
      barra: { role: 'progressbar', rotulo: 'Progresso de Velmora Estúdio', valor, largura },
    }, JSON.stringify(progresso));
  }
  // Other cards stay as they were.
  assert.deepEqual(await estadoDoCartao(cartao(page, 'Tinta')), { botoes: [['Instalar', false]], barra: null });

  // The update lands: the card is idle again and shows the list as it is now.
  const depois = structuredClone(b.catalogo);
  depois[0].instalado = { versao: '1.3.0', anterior: '1.2.0', fixada: true };
  depois[0].atualizar = false;
  await b.definir(page, 'catalogo', { ok: depois });
  await b.emitir(page, 'atualizado', 'velmora-estudio');
  await b.esperarChamadas(page, 'catalogo', 2);
  await page.waitForFunction(() => !document.querySelector('.barra'));
  assert.deepEqual(await estadoDoCartao(c), { botoes: [['Abrir', false]], barra: null });
  assert.match(await c.locator('.meta').textContent(), /^Versão 1\.3\.0 · atualização automática pausada/);
  await page.close();
});

test('the bar spans the text and action columns, not the icon', async () => {
  const { page } = await b.abrirPagina(banco, { estado: b.estadoComConta, catalogo: { ok: b.catalogo } });
  const c = cartao(page, 'Tinta');
  await c.waitFor();
  await b.emitir(page, 'progresso', { id: 'tinta', baixado: 2500000, total: 10000000, fase: 'baixando' });
  const caixas = await c.evaluate((e) => {
    const r = (x) => x.getBoundingClientRect();
    return { texto: r(e.children[1]), acoes: r(e.children[2]), barra: r(e.querySelector('.barra')), fill: r(e.querySelector('.barra i')) };
  });
  assert.equal(caixas.barra.left, caixas.texto.left);
  assert.equal(caixas.barra.right, caixas.acoes.right);
  assert.ok(caixas.barra.top >= caixas.texto.bottom);
  assert.ok(Math.abs(caixas.fill.width - caixas.barra.width / 4) < 1, JSON.stringify(caixas));
  await page.close();
});

test('an install turns the card busy at once and, when it fails, alerts and reloads', async () => {
  const { page, dialogos } = await b.abrirPagina(banco, { estado: b.estadoComConta, catalogo: { ok: b.catalogo } });
  const c = cartao(page, 'Tinta');
  await c.locator('button', { hasText: 'Instalar' }).click();
  assert.deepEqual(await estadoDoCartao(c), {
    botoes: [['Instalando…', true]],
    barra: { role: 'progressbar', rotulo: 'Progresso de Tinta', valor: '0', largura: '0%' },
  });
  await b.emitir(page, 'progresso', { id: 'tinta', baixado: 786432, total: 1572864, fase: 'baixando' });
  assert.equal((await estadoDoCartao(c)).barra.valor, '50');

  await b.responder(page, 'instalar', { erro: 'O pacote baixado não confere.' });
  await b.esperarChamadas(page, 'catalogo', 2);
  await page.waitForFunction(() => !document.querySelector('.barra'));
  assert.deepEqual(await estadoDoCartao(c), { botoes: [['Instalar', false]], barra: null });
  assert.deepEqual(dialogos.mensagens, [{ tipo: 'alert', texto: 'O pacote baixado não confere.' }]);
  const enviados = (await b.chamadas(page)).map((x) => [x.cmd, x.args]);
  assert.deepEqual(enviados, [
    ['estado', {}], ['catalogo', {}], ['instalar', { id: 'tinta' }], ['catalogo', {}],
  ]);
  await page.close();
});

test('a successful install reloads the list; opening does not', async () => {
  const { page, dialogos } = await b.abrirPagina(banco, { estado: b.estadoComConta, catalogo: { ok: b.catalogo } });
  await cartao(page, 'Tinta').locator('button', { hasText: 'Instalar' }).click();
  await b.responder(page, 'instalar', { ok: { versao: '2.4.1' } });
  await b.esperarChamadas(page, 'catalogo', 2);
  await page.waitForFunction(() => !document.querySelector('.barra'));

  await b.definir(page, 'abrir', { erro: 'O programa não está instalado.' });
  await cartao(page, 'Quadro Branco').locator('button', { hasText: 'Abrir' }).click();
  await dialogos.esperar(1);
  // A reload caused by opening would be recorded before this one.
  await page.click('#recarregar');
  await b.esperarChamadas(page, 'catalogo', 3);
  const enviados = (await b.chamadas(page)).map((x) => [x.cmd, x.args]);
  assert.deepEqual(enviados.slice(2), [
    ['instalar', { id: 'tinta' }], ['catalogo', {}], ['abrir', { id: 'quadro' }], ['catalogo', {}],
  ]);
  assert.deepEqual(dialogos.mensagens, [{ tipo: 'alert', texto: 'O programa não está instalado.' }]);
  await page.close();
});
