import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as b from './banco.mjs';

let banco;
before(async () => { banco = await b.abrirNavegador(); });
after(() => banco.fechar());

async function lista(itens) {
  const aberta = await b.abrirPagina(banco, { estado: b.estadoComConta, catalogo: { ok: itens } });
  await aberta.page.waitForSelector('#lista > *');
  return aberta;
}

const cartao = (page, nome) => page.locator('article.prog', { has: page.locator('h2', { hasText: nome }) });

test('an installed, pinned program with an update and a previous version', async () => {
  const { page } = await lista(b.catalogo);
  const c = cartao(page, 'Velmora Estúdio');
  assert.equal(await c.locator('.meta').textContent(),
    'Versão 1.2.0 · nova 1.3.0 disponível · atualização automática pausada · voltar para 1.1.0 · desinstalar');
  const links = await c.locator('.meta > *').evaluateAll((es) =>
    es.map((e) => [e.tagName, e.className, e.type, e.textContent]));
  assert.deepEqual(links, [
    ['BUTTON', 'link', 'button', 'voltar para 1.1.0'],
    ['BUTTON', 'link', 'button', 'desinstalar'],
  ]);
  const acoes = await c.locator('.acoes > button').evaluateAll((es) =>
    es.map((e) => [e.className, e.textContent, e.disabled]));
  assert.deepEqual(acoes, [['btn fantasma', 'Atualizar', false], ['btn', 'Abrir', false]]);
  assert.equal(await c.locator('.barra').count(), 0);
  await page.close();
});

test('version lines of programs that are not installed, with their package size', async () => {
  const casos = [
    // [tamanho, version line]
    [0, 'Versão 3.0.0'],
    [1, 'Versão 3.0.0 · 1 KB'],
    [300, 'Versão 3.0.0 · 1 KB'],
    [512, 'Versão 3.0.0 · 1 KB'],
    [1536, 'Versão 3.0.0 · 2 KB'],
    [2560, 'Versão 3.0.0 · 3 KB'],
    [1048575, 'Versão 3.0.0 · 1024 KB'],
    [1048576, 'Versão 3.0.0 · 1,0 MB'],
    [1310720, 'Versão 3.0.0 · 1,3 MB'],
    [1572864, 'Versão 3.0.0 · 1,5 MB'],
    [10433331, 'Versão 3.0.0 · 9,9 MB'],
    [10433332, 'Versão 3.0.0 · 10,0 MB'],
    [5 * 1024 ** 4, 'Versão 3.0.0 · 5242880,0 MB'],
  ];
  const itens = casos.map(([tamanho], i) => b.item({ id: `p${i}`, nome: `P${i}`, versao: '3.0.0', tamanho }));
  const { page } = await lista(itens);
  const linhas = await page.locator('.prog .meta').allTextContents();
  assert.deepEqual(linhas, casos.map(([, linha]) => linha));
  const acoes = await page.locator('.prog .acoes').evaluateAll((es) => es.map((e) => e.innerHTML));
  for (const a of acoes) assert.equal(a, '<button class="btn" type="button">Instalar</button>');
  await page.close();
});

test('the letter icon skips a leading "Velmora " only', async () => {
  const casos = [
    ['Velmora Estúdio', 'E'],
    ['velmora estúdio', 'v'],
    ['Velmora', 'V'],
    ['VelmoraPro', 'V'],
    ['Velmora   Três espaços', 'T'],
    ['Velmora\tTab', 'T'],
    ['Meu Velmora Player', 'M'],
    ['', ''],
    ['ábaco', 'á'],
  ];
  const itens = casos.map(([nome], i) => b.item({ id: `p${i}`, nome }));
  const { page } = await lista(itens);
  const icones = await page.locator('.prog-ico').evaluateAll((es) =>
    es.map((e) => [e.textContent, e.getAttribute('aria-hidden')]));
  assert.deepEqual(icones, casos.map(([, letra]) => [letra, 'true']));
  await page.close();
});

test('a card takes its hue from matiz, 165 when there is none and red for 0', async () => {
  const itens = [
    b.item({ id: 'nulo', nome: 'Nulo', matiz: null }),
    b.item({ id: 'cento', nome: 'Cento', matiz: 165 }),
    b.item({ id: 'zero', nome: 'Zero', matiz: 0 }),
    b.item({ id: 'fracao', nome: 'Fracao', matiz: 210.5 }),
  ];
  const { page } = await lista(itens);
  // The icon's colour as sRGB pixels, read back through a canvas.
  const pixels = await page.locator('.prog-ico').evaluateAll((es) => es.map((e) => {
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.fillStyle = getComputedStyle(e).backgroundColor;
    ctx.fillRect(0, 0, 1, 1);
    return [...ctx.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  }));
  const [nulo, cento, zero, fracao] = pixels;
  assert.deepEqual(nulo, cento);
  assert.ok(cento[1] > cento[0] && cento[1] > cento[2], `hue 165 is green: ${cento}`);
  assert.ok(zero[0] > zero[1] + 80 && zero[0] > zero[2], `hue 0 is red: ${zero}`);
  assert.ok(fracao[2] > fracao[0], `hue 210.5 is blue: ${fracao}`);
  const estilos = await page.locator('article.prog').evaluateAll((es) => es.map((e) => e.style.getPropertyValue('--m').trim()));
  assert.deepEqual(estilos, ['', '165', '0', '210.5']);
  await page.close();
});

test('texts from the app reach the page as text, never as markup', async () => {
  const marcacao = '<img src=x onerror="window.__injetado=1"><b>negrito</b>';
  const itens = [b.item({
    id: 'x', nome: marcacao, descricao: marcacao, versao: marcacao,
    instalado: { versao: marcacao, anterior: marcacao, fixada: false },
  })];
  const conta = { id: 'u', nome: marcacao, email: marcacao };
  const { page } = await b.abrirPagina(banco, {
    estado: { ok: { conta, versao: marcacao, servidor: '' } },
    catalogo: { ok: itens },
  });
  await page.waitForSelector('.prog');
  await b.definir(page, 'catalogo', { erro: marcacao });
  await page.click('#recarregar');
  await page.waitForSelector('#aviso:not([hidden])');
  await page.click('.nav[data-vista="conta"]');
  const achados = await page.evaluate(() => ({
    elementos: document.querySelectorAll('main img:not([src="logo.png"]), b, .lado img:not([src="logo.png"])').length,
    aviso: document.querySelector('#aviso').textContent,
    nome: document.querySelector('.prog h2').textContent,
    meta: document.querySelector('.prog .meta').textContent,
    mini: document.querySelector('#contaMini').textContent,
    dd: [...document.querySelectorAll('#contaCorpo dd')].map((e) => e.textContent),
    injetado: window.__injetado,
  }));
  assert.deepEqual(achados, {
    elementos: 0,
    aviso: marcacao,
    nome: marcacao,
    meta: `Versão ${marcacao} · voltar para ${marcacao} · desinstalar`,
    mini: marcacao + marcacao,
    dd: [marcacao, marcacao, marcacao],
    injetado: undefined,
  });
  await page.close();
});
