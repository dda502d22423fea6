// Bench for the page: serves ui/ with the shell's content security policy, drives Debian's
// Chromium (Playwright gives every launch a fresh profile folder) and puts a stand-in bridge in front of the page that records every call.
import http from 'node:http';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const raiz = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const ui = path.join(raiz, 'ui');
export const saida = path.join(raiz, 'testes/saida');

export const CSP =
  "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'";

const tipos = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
};

// Extra pages a test may add, by path, as HTML text.
export const paginasExtras = new Map();

function servir() {
  const servidor = http.createServer(async (req, res) => {
    const caminho = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const extra = paginasExtras.get(caminho);
    if (extra !== undefined) {
      res.writeHead(200, { 'Content-Type': tipos['.html'], 'Content-Security-Policy': CSP });
      res.end(extra);
      return;
    }
    const arquivo = path.join(ui, caminho === '/' ? 'index.html' : caminho);
    if (!arquivo.startsWith(ui + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    try {
      const corpo = await fs.readFile(arquivo);
      const cabecalhos = { 'Content-Type': tipos[path.extname(arquivo)] ?? 'application/octet-stream' };
      if (arquivo.endsWith('.html')) cabecalhos['Content-Security-Policy'] = CSP;
      res.writeHead(200, cabecalhos);
      res.end(corpo);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    servidor.listen(0, '127.0.0.1', () => resolve(servidor));
  });
}

// Runs in the page before its own scripts. Commands with a standing answer in `respostas`
// settle at once ({ok: value} or {erro: text}); the others wait for the test.
function ponteSubstituta(respostas) {
  const chamadas = [];
  const pendentes = [];
  const ouvintes = {};
  const violacoes = [];
  document.addEventListener('securitypolicyviolation', (e) => {
    violacoes.push(e.violatedDirective);
  });
  window.__banco = { chamadas, pendentes, ouvintes, respostas, violacoes };
  window.ponte = {
    invoke(cmd, args) {
      chamadas.push({ cmd, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
      return new Promise((resolve, reject) => {
        const r = respostas[cmd];
        if (r === undefined) pendentes.push({ cmd, resolve, reject });
        else if ('erro' in r) reject(r.erro);
        else resolve(structuredClone(r.ok));
      });
    },
    listen(nome, handler) {
      (ouvintes[nome] ??= []).push(handler);
      return Promise.resolve(() => {});
    },
  };
}

export async function abrirNavegador() {
  const servidor = await servir();
  const navegador = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
  const origem = `http://127.0.0.1:${servidor.address().port}`;
  return {
    origem,
    navegador,
    async fechar() {
      await navegador.close();
      await new Promise((resolve) => servidor.close(resolve));
    },
  };
}

// Opens the page with standing answers. `dialogos` answers confirmation boxes (true accepts)
// and collects every box's message.
export async function abrirPagina(banco, respostas, { esquema = 'light', caminho = '/index.html' } = {}) {
  const page = await banco.navegador.newPage({ viewport: { width: 1040, height: 680 }, colorScheme: esquema });
  const espera = [];
  const dialogos = {
    aceitar: true,
    mensagens: [],
    // Resolves once `n` boxes have been answered, so the page has gone on past them.
    esperar(n) {
      return new Promise((resolve) => {
        if (dialogos.mensagens.length >= n) resolve();
        else espera.push([n, resolve]);
      });
    },
  };
  page.on('dialog', async (d) => {
    if (d.type() === 'confirm' && !dialogos.aceitar) await d.dismiss();
    else await d.accept();
    dialogos.mensagens.push({ tipo: d.type(), texto: d.message() });
    for (const [n, resolve] of espera) if (dialogos.mensagens.length >= n) resolve();
  });
  const erros = [];
  page.on('pageerror', (e) => erros.push(e));
  await page.addInitScript(ponteSubstituta, respostas);
  await page.goto(banco.origem + caminho);
  return { page, dialogos, erros };
}

export const chamadas = (page) => page.evaluate(() => window.__banco.chamadas);

// Changes a standing answer; `undefined` makes the command wait for `responder`.
export function definir(page, cmd, resposta) {
  return page.evaluate(([c, r]) => {
    if (r === null) delete window.__banco.respostas[c];
    else window.__banco.respostas[c] = r;
  }, [cmd, resposta ?? null]);
}

// Settles the oldest waiting call of a command, once it has been made.
export async function responder(page, cmd, resposta) {
  await page.waitForFunction((c) => window.__banco.pendentes.some((p) => p.cmd === c), cmd);
  await page.evaluate(([c, r]) => {
    const b = window.__banco;
    const i = b.pendentes.findIndex((p) => p.cmd === c);
    const [p] = b.pendentes.splice(i, 1);
    if ('erro' in r) p.reject(r.erro);
    else p.resolve(r.ok);
  }, [cmd, resposta]);
}

export function emitir(page, nome, payload) {
  return page.evaluate(([n, p]) => {
    for (const h of window.__banco.ouvintes[n] ?? []) h({ payload: p });
  }, [nome, payload]);
}

// Waits until `cmd` has been called `n` times in all.
export function esperarChamadas(page, cmd, n) {
  return page.waitForFunction(
    ([c, k]) => window.__banco.chamadas.filter((x) => x.cmd === c).length >= k, [cmd, n]);
}

export const conta = { id: 'u-1', nome: 'Marina Costa', email: 'marina@exemplo.com.br' };

export const estadoComConta = { ok: { conta, versao: '0.2.1', servidor: 'https://exemplo' } };
export const estadoSemConta = { ok: { conta: null, versao: '0.2.1', servidor: 'https://exemplo' } };

export function item(campos) {
  return {
    id: 'prog', nome: 'Programa', descricao: 'Descrição.', matiz: 200, versao: '1.0.0',
    url: 'https://exemplo/p.zip', sha256: '00', exe: 'p.exe', tamanho: 0, notas: '',
    instalado: null, atualizar: false,
    ...campos,
  };
}

// A catalogue that shows every kind of card.
export const catalogo = [
  item({
    id: 'velmora-estudio', nome: 'Velmora Estúdio', descricao: 'Edite fotos e ilustrações.',
    matiz: 265, versao: '1.3.0', tamanho: 48234496, atualizar: true,
    instalado: { versao: '1.2.0', anterior: '1.1.0', fixada: true },
  }),
  item({
    id: 'tinta', nome: 'Tinta', descricao: 'Pintura digital para iniciantes.', matiz: null,
    versao: '2.4.1', tamanho: 1572864,
  }),
  item({
    id: 'quadro', nome: 'Quadro Branco', descricao: 'Anotações em grupo.', matiz: 0,
    versao: '0.9.0', tamanho: 0, instalado: { versao: '0.9.0', anterior: null, fixada: false },
  }),
];
