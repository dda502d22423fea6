import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as b from './banco.mjs';

let banco;
before(async () => { banco = await b.abrirNavegador(); });
after(() => banco.fechar());

// Which views show, which navigation button is marked, and whether the side bar is laid out.
function tela(page) {
  return page.evaluate(() => ({
    semConta: document.body.classList.contains('sem-conta'),
    visiveis: [...document.querySelectorAll('.vista')].filter((v) => v.offsetParent !== null).map((v) => v.id),
    ativo: [...document.querySelectorAll('.nav.ativo')].map((n) => n.dataset.vista),
    lado: document.querySelector('.lado').getBoundingClientRect().width,
    mainEsquerda: document.querySelector('main').getBoundingClientRect().left,
    msg: document.querySelector('#entrarMsg').textContent,
    botaoDesligado: document.querySelector('#btnEntrar').disabled,
  }));
}

const entrada = { visiveis: ['entrar'], ativo: [], lado: 0, mainEsquerda: 0, semConta: true };
const programas = { visiveis: ['programas'], ativo: ['programas'], lado: 232, mainEsquerda: 232, semConta: false };

test('signing out leads to the sign-in view; signing in again returns to the programs', async () => {
  const { page } = await b.abrirPagina(banco, { estado: b.estadoComConta, catalogo: { ok: b.catalogo } });
  await page.waitForSelector('.prog');
  await page.click('.nav[data-vista="conta"]');
  const linhas = await page.locator('#contaCorpo dl > *').evaluateAll((es) => es.map((e) => [e.tagName, e.textContent]));
  assert.deepEqual(linhas, [
    ['DT', 'Nome'], ['DD', 'Marina Costa'], ['DT', 'E-mail'], ['DD', 'marina@exemplo.com.br'],
    ['DT', 'Versão do Dorvi'], ['DD', '0.2.1'],
  ]);
  assert.equal(await page.locator('#contaMini').innerHTML(), '<strong>Marina Costa</strong>marina@exemplo.com.br');

  await b.definir(page, 'estado', b.estadoSemConta);
  await page.getByRole('button', { name: 'Sair desta conta' }).click();
  await b.responder(page, 'sair', { ok: null });
  await page.waitForSelector('body.sem-conta');
  assert.deepEqual(await tela(page), { ...entrada, msg: '', botaoDesligado: false });
  assert.equal(await page.locator('.lado').isVisible(), false);

  await page.click('#btnEntrar');
  assert.deepEqual(await tela(page),
    { ...entrada, msg: 'Continue no navegador que acabou de abrir…', botaoDesligado: true });
  await b.definir(page, 'estado', b.estadoComConta);
  await b.responder(page, 'entrar', { ok: { tipo: 'pronto', conta: b.conta } });
  await page.waitForFunction(() => !document.querySelector('#btnEntrar').disabled);
  assert.deepEqual(await tela(page), { ...programas, msg: '', botaoDesligado: false });
  const enviados = (await b.chamadas(page)).map((x) => x.cmd);
  assert.deepEqual(enviados, ['estado', 'catalogo', 'sair', 'estado', 'entrar', 'estado', 'catalogo']);
  await page.close();
});

test('without an account the page asks to sign in, and a failed sign-in shows its text', async () => {
  const { page } = await b.abrirPagina(banco, { estado: b.estadoSemConta, catalogo: { ok: b.catalogo } });
  await page.waitForSelector('body.sem-conta');
  await page.click('#btnEntrar');
  await b.responder(page, 'entrar', { erro: 'O login não terminou em 5 minutos.' });
  await page.waitForFunction(() => !document.querySelector('#btnEntrar').disabled);
  assert.deepEqual(await tela(page), { ...entrada, msg: 'O login não terminou em 5 minutos.', botaoDesligado: false });
  assert.deepEqual((await b.chamadas(page)).map((x) => x.cmd), ['estado', 'entrar']);
  await page.close();
});

test('a request from outside keeps the open view and reloads account and list', async () => {
  const { page } = await b.abrirPagina(banco, { estado: b.estadoComConta, catalogo: { ok: b.catalogo } });
  await page.waitForSelector('.prog');
  await page.click('.nav[data-vista="conta"]');
  const outra = { ...b.conta, nome: 'Marina C. Souza' };
  await b.definir(page, 'estado', { ok: { conta: outra, versao: '0.2.1', servidor: '' } });
  await b.definir(page, 'catalogo', { ok: b.catalogo.slice(0, 1) });
  await b.emitir(page, 'pedido', { id: 'tinta', tipo: 'abrir' });
  await b.esperarChamadas(page, 'catalogo', 2);
  await page.waitForFunction(() => document.querySelectorAll('.prog').length === 1);
  const t = await tela(page);
  assert.deepEqual([t.visiveis, t.ativo], [['conta'], ['conta']]);
  assert.equal(await page.locator('#contaMini strong').textContent(), 'Marina C. Souza');
  await page.close();
});

test('a long name or e-mail never widens the side bar', async () => {
  const longa = { ...b.conta, nome: 'Maria '.repeat(20).trim(), email: 'a'.repeat(80) + '@exemplo.com.br' };
  const { page } = await b.abrirPagina(banco, {
    estado: { ok: { conta: longa, versao: '0.2.1', servidor: '' } }, catalogo: { ok: [] },
  });
  await page.waitForSelector('.vazio');
  const medidas = await page.evaluate(() => {
    const s = document.querySelector('#contaMini strong');
    return {
      lado: document.querySelector('.lado').getBoundingClientRect().width,
      nomeAltura: s.getBoundingClientRect().height,
      linha: parseFloat(getComputedStyle(s).lineHeight),
      cortado: s.scrollWidth > s.clientWidth,
    };
  });
  assert.equal(medidas.lado, 232);
  assert.equal(medidas.nomeAltura, medidas.linha);
  assert.equal(medidas.cortado, true);
  await page.close();
});
