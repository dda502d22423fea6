import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { createRequire } from 'node:module';
import * as b from './banco.mjs';

const axe = await fs.readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let banco;
before(async () => {
  banco = await b.abrirNavegador();
  await fs.mkdir(b.saida, { recursive: true });
});
after(() => banco.fechar());

// The programs view with every kind of card, one of them busy, and the warning box.
async function programas(esquema) {
  const aberta = await b.abrirPagina(banco, { estado: b.estadoComConta, catalogo: { ok: b.catalogo } }, { esquema });
  await aberta.page.waitForSelector('.prog');
  await b.emitir(aberta.page, 'progresso', { id: 'tinta', baixado: 2500000, total: 10000000, fase: 'baixando' });
  await aberta.page.evaluate(() => document.fonts.ready);
  return aberta;
}

async function violacoes(page) {
  // Evaluated by the driver, so the page's policy does not apply to it.
  await page.evaluate(axe);
  const r = await page.evaluate(() => window.axe.run(document));
  return r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

for (const esquema of ['light', 'dark']) {
  test(`the programs view in ${esquema} mode`, async () => {
    const { page } = await programas(esquema);
    await page.screenshot({ path: path.join(b.saida, `programas-${esquema}.png`) });
    const cores = await page.evaluate(() => ({
      fundo: getComputedStyle(document.body).backgroundColor,
      botao: getComputedStyle(document.querySelector('.prog .btn:not(.fantasma)')).backgroundColor,
    }));
    assert.deepEqual(cores, esquema === 'light'
      ? { fundo: 'rgb(255, 255, 255)', botao: 'rgb(0, 122, 90)' }
      : { fundo: 'rgb(7, 18, 24)', botao: 'rgb(25, 199, 150)' });
    await page.close();
  });
}

test('no accessibility violations in any view, light or dark', async () => {
  for (const esquema of ['light', 'dark']) {
    const { page } = await programas(esquema);
    await b.definir(page, 'catalogo', { erro: 'Sem conexão com o servidor.' });
    await page.click('#recarregar');
    await page.waitForSelector('#aviso:not([hidden])');
    assert.deepEqual(await violacoes(page), [], `programas ${esquema}`);

    await page.click('.nav[data-vista="conta"]');
    await page.screenshot({ path: path.join(b.saida, `conta-${esquema}.png`) });
    assert.deepEqual(await violacoes(page), [], `conta ${esquema}`);

    await b.definir(page, 'estado', b.estadoSemConta);
    await page.getByRole('button', { name: 'Sair desta conta' }).click();
    await b.responder(page, 'sair', { ok: null });
    await page.waitForSelector('body.sem-conta');
    await page.click('#btnEntrar');
    await page.screenshot({ path: path.join(b.saida, `entrar-${esquema}.png`) });
    assert.deepEqual(await violacoes(page), [], `entrar ${esquema}`);
    await page.close();
  }
});

test('buttons and the progress fill change without transitions when less motion is asked for', async () => {
  const casos = [
    // [reduced motion, transition of .btn, transition of the fill]
    ['no-preference', '0.15s', '0.2s'],
    ['reduce', '0s', '0s'],
  ];
  const { page } = await programas('light');
  for (const [movimento, botao, barra] of casos) {
    await page.emulateMedia({ reducedMotion: movimento });
    const duracoes = await page.evaluate(() => [
      getComputedStyle(document.querySelector('.btn')).transitionDuration,
      getComputedStyle(document.querySelector('.barra i')).transitionDuration,
    ]);
    assert.deepEqual(duracoes, [botao, barra], movimento);
  }
  await page.close();
});
