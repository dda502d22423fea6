// The bridge script both shells inject (dorvi/src/ponte.js), over a stand-in for each shell's
// message channel: WebKit's script message handler with the way back the shell evaluates, and
// WebView2's chrome.webview with its message events. One table of cases runs over both.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as b from './banco.mjs';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const scriptPonte = await fs.readFile(path.join(raiz, 'dorvi/src/ponte.js'), 'utf8');

// Runs before the bridge: the shell's channel, recording what the page posts; `responder` plays
// the application's side. Messages cross as JSON, as they do in both shells.
function canalSubstituto(meio) {
  const enviadas = [];
  const copia = (m) => JSON.parse(JSON.stringify(m));
  let responder;
  if (meio === 'webkit') {
    window.webkit = { messageHandlers: { ponte: { postMessage: (m) => { enviadas.push(copia(m)); } } } };
    responder = (m) => window.__nuvraPonte(copia(m));
  } else {
    const ouvintes = [];
    window.chrome = {
      webview: {
        postMessage: (m) => { enviadas.push(copia(m)); },
        addEventListener: (tipo, f) => { if (tipo === 'message') ouvintes.push(f); },
      },
    };
    responder = (m) => { for (const f of ouvintes) f({ data: copia(m) }); };
  }
  window.__canal = { enviadas, responder };
}

// Each case runs in the page; its result is compared with `esperado`.
const casos = [
  {
    nome: 'a call goes out as {id, cmd, args} and resolves with the value, keys in order',
    roteiro: async () => {
      const c = window.__canal;
      const p = window.ponte.invoke('estado');
      const enviada = c.enviadas.at(-1);
      c.responder({ id: enviada.id, ok: true, valor: { conta: null, versao: '0.2.1', servidor: 's' } });
      const valor = await p;
      return { enviada: { cmd: enviada.cmd, args: enviada.args }, valor, chaves: Object.keys(valor) };
    },
    esperado: {
      enviada: { cmd: 'estado', args: {} },
      valor: { conta: null, versao: '0.2.1', servidor: 's' },
      chaves: ['conta', 'versao', 'servidor'],
    },
  },
  {
    nome: 'a failure rejects with the text itself, not an Error',
    roteiro: async () => {
      const c = window.__canal;
      const p = window.ponte.invoke('abrir', { id: 'x' });
      const enviada = c.enviadas.at(-1);
      c.responder({ id: enviada.id, ok: false, erro: 'comando não encontrado: abrir' });
      try { await p; return 'resolveu'; } catch (e) { return { tipo: typeof e, e, args: enviada.args }; }
    },
    esperado: { tipo: 'string', e: 'comando não encontrado: abrir', args: { id: 'x' } },
  },
  {
    nome: 'null results resolve as null; the command name goes out as text',
    roteiro: async () => {
      const c = window.__canal;
      const p = window.ponte.invoke(5);
      const enviada = c.enviadas.at(-1);
      c.responder({ id: enviada.id, ok: true, valor: null });
      return { cmd: enviada.cmd, valor: await p };
    },
    esperado: { cmd: '5', valor: null },
  },
  {
    nome: 'answers find their own call in any order; stray and repeated answers change nothing',
    roteiro: async () => {
      const c = window.__canal;
      const a = window.ponte.invoke('catalogo');
      const idA = c.enviadas.at(-1).id;
      const bb = window.ponte.invoke('instalar', { id: 'p' });
      const idB = c.enviadas.at(-1).id;
      c.responder({ id: idB + 1000, ok: true, valor: 'ninguém' });
      c.responder({ id: idB, ok: false, erro: 'Já está instalando.' });
      c.responder({ id: idB, ok: true, valor: 'tarde' });
      c.responder({ id: idA, ok: true, valor: [] });
      const rb = await bb.catch((e) => `rejeitou ${e}`);
      return { a: await a, b: rb, distintos: idA !== idB };
    },
    esperado: { a: [], b: 'rejeitou Já está instalando.', distintos: true },
  },
  {
    nome: 'events reach the listeners of their name only, until they stop listening',
    roteiro: async () => {
      const c = window.__canal;
      const vistos = [];
      c.responder({ evento: 'progresso', payload: { id: 'cedo' } });
      const parar = await window.ponte.listen('progresso', (e) => vistos.push(['um', e]));
      await window.ponte.listen('progresso', () => { throw new Error('ouvinte quebrado'); });
      await window.ponte.listen('atualizado', (e) => vistos.push(['dois', e]));
      c.responder({ evento: 'progresso', payload: { id: 'p', baixado: 1, total: 2, fase: 'baixando' } });
      c.responder({ evento: 'atualizado', payload: 'p' });
      parar();
      c.responder({ evento: 'progresso', payload: { id: 'depois' } });
      return vistos;
    },
    esperado: [
      ['um', { event: 'progresso', payload: { id: 'p', baixado: 1, total: 2, fase: 'baixando' } }],
      ['dois', { event: 'atualizado', payload: 'p' }],
    ],
  },
  {
    nome: 'the page cannot replace the bridge',
    roteiro: async () => {
      const antes = window.ponte;
      try { window.ponte = {}; } catch { /* strict code throws */ }
      try { window.ponte.invoke = () => 'falso'; } catch { /* frozen */ }
      return { mesma: window.ponte === antes, congelada: Object.isFrozen(window.ponte) };
    },
    esperado: { mesma: true, congelada: true },
  },
];

let banco;
before(async () => {
  banco = await b.abrirNavegador();
  b.paginasExtras.set('/vazia.html', '<!doctype html><title>vazia</title>');
});
after(() => banco.fechar());

for (const meio of ['webkit', 'webview2']) {
  test(`the bridge over the ${meio} channel`, async (t) => {
    const page = await banco.navegador.newPage();
    const erros = [];
    page.on('pageerror', (e) => erros.push(e));
    await page.addInitScript(canalSubstituto, meio);
    await page.addInitScript({ content: `(${scriptPonte})('${meio}');` });
    await page.goto(`${banco.origem}/vazia.html`);
    for (const caso of casos) {
      await t.test(caso.nome, async () => {
        assert.deepEqual(await page.evaluate(caso.roteiro), caso.esperado);
      });
    }
    assert.deepEqual(erros, []);
    await page.close();
  });
}
