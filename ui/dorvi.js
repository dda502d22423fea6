'use strict';

const { invoke, listen } = window.ponte;

let resumo = null;
let itens = [];
const progresso = new Map();

const $ = (seletor) => document.querySelector(seletor);

// The bridge rejects with the failure text itself; anything else is shown as best it can be.
const falha = (e) => (e instanceof Error ? e.message : String(e));

// Builds an element. Texts are appended as text nodes, so nothing from the app becomes markup.
function el(tag, atributos, ...filhos) {
  const e = document.createElement(tag);
  for (const [chave, valor] of Object.entries(atributos || {})) {
    if (valor === null || valor === undefined || valor === false) continue;
    if (chave === 'style') e.style.cssText = valor;
    else if (chave.startsWith('on')) e.addEventListener(chave.slice(2), valor);
    else e.setAttribute(chave, valor === true ? '' : valor);
  }
  for (const filho of filhos.flat()) {
    if (filho !== null && filho !== undefined) e.append(filho);
  }
  return e;
}

function mb(bytes) {
  if (bytes >= 1048576) {
    // Multiplying first keeps the division exact, so halves round up as they should.
    const decimos = Math.round((bytes * 10) / 1048576);
    return (decimos / 10).toFixed(1).replace('.', ',') + ' MB';
  }
  return Math.max(1, Math.round(bytes / 1024)) + ' KB';
}

function vista(nome) {
  for (const v of document.querySelectorAll('.vista')) v.hidden = v.id !== nome;
  for (const b of document.querySelectorAll('.nav')) {
    b.classList.toggle('ativo', b.dataset.vista === nome);
  }
  if (nome === 'conta') desenharConta();
}

async function carregar() {
  resumo = await invoke('estado', {});
  document.body.classList.toggle('sem-conta', resumo.conta === null);
  if (resumo.conta === null) {
    vista('entrar');
    return;
  }
  $('#contaMini').replaceChildren(el('strong', {}, resumo.conta.nome), resumo.conta.email);
  const aberta = $('.vista:not([hidden])');
  if (aberta === null || aberta.id === 'entrar') vista('programas');
  await listar();
}

async function listar() {
  const aviso = $('#aviso');
  try {
    itens = await invoke('catalogo', {});
    aviso.hidden = true;
  } catch (e) {
    aviso.textContent = falha(e);
    aviso.hidden = false;
  }
  desenhar();
}

function desenhar() {
  const lista = $('#lista');
  if (itens.length === 0) {
    lista.replaceChildren(el('div', { class: 'vazio' }, 'Nenhum programa disponível ainda.'));
  } else {
    lista.replaceChildren(...itens.map(cartao));
  }
}

function linhaVersao(a) {
  const sep = ' · ';
  const inst = a.instalado;
  if (inst === null) {
    return ['Versão ', a.versao, a.tamanho !== 0 ? [sep, mb(a.tamanho)] : null].flat();
  }
  const link = (texto, acao) => el('button', { class: 'link', type: 'button', onclick: acao }, texto);
  const partes = ['Versão ', inst.versao];
  if (a.atualizar) partes.push(sep + 'nova ', a.versao, ' disponível');
  if (inst.fixada) partes.push(sep + 'atualização automática pausada');
  if (inst.anterior !== null) {
    partes.push(sep, link('voltar para ' + inst.anterior, () => voltar(a.id, inst.anterior)));
  }
  partes.push(sep, link('desinstalar', () => desinstalar(a.id, a.nome)));
  return partes;
}

function cartao(a) {
  const p = progresso.get(a.id);
  const ocupado = p !== undefined;

  const acoes = [];
  if (a.instalado === null) {
    acoes.push(
      el('button', { class: 'btn', type: 'button', disabled: ocupado, onclick: () => instalar(a.id) },
        ocupado ? 'Instalando…' : 'Instalar'));
  } else {
    if (a.atualizar) {
      acoes.push(
        el('button',
          { class: 'btn fantasma', type: 'button', disabled: ocupado, onclick: () => instalar(a.id) },
          ocupado ? 'Atualizando…' : 'Atualizar'));
    }
    acoes.push(el('button', { class: 'btn', type: 'button', onclick: () => abrir(a.id) }, 'Abrir'));
  }

  const pct = ocupado && p.total !== 0 ? Math.round((p.baixado / p.total) * 100) : 0;
  const letra = a.nome.replace(/^Velmora\s+/, '').slice(0, 1);

  return el('article', { class: 'prog', style: typeof a.matiz === 'number' ? `--m: ${a.matiz}` : null },
    el('div', { class: 'prog-ico', 'aria-hidden': 'true' }, letra),
    el('div', {},
      el('h2', {}, a.nome),
      el('p', {}, a.descricao),
      el('div', { class: 'meta' }, linhaVersao(a))),
    el('div', { class: 'acoes' }, acoes),
    ocupado
      ? el('div',
        { class: 'barra', role: 'progressbar', 'aria-label': 'Progresso de ' + a.nome, 'aria-valuenow': String(pct) },
        el('i', { style: `width: ${p.fase === 'instalando' ? 100 : pct}%` }))
      : null);
}

async function instalar(id) {
  progresso.set(id, { baixado: 0, total: 0, fase: 'baixando' });
  desenhar();
  try {
    await invoke('instalar', { id });
  } catch (e) {
    alert(falha(e));
  }
  progresso.delete(id);
  await listar();
}

async function abrir(id) {
  try {
    await invoke('abrir', { id });
  } catch (e) {
    alert(falha(e));
  }
}

async function voltar(id, v) {
  if (!confirm('Voltar para a versão ' + v + '?')) return;
  try {
    await invoke('voltar', { id });
  } catch (e) {
    alert(falha(e));
  }
  await listar();
}

async function desinstalar(id, nome) {
  if (!confirm('Desinstalar ' + nome + '? Seus arquivos salvos fora do programa não são apagados.')) return;
  try {
    await invoke('desinstalar', { id });
  } catch (e) {
    alert(falha(e));
  }
  await listar();
}

function desenharConta() {
  if (resumo === null || resumo.conta === null) return;
  const conta = resumo.conta;
  $('#contaCorpo').replaceChildren(
    el('dl', {},
      el('dt', {}, 'Nome'), el('dd', {}, conta.nome),
      el('dt', {}, 'E-mail'), el('dd', {}, conta.email),
      el('dt', {}, 'Versão do Dorvi'), el('dd', {}, resumo.versao)),
    el('div', {},
      el('button', { class: 'btn fantasma', type: 'button', onclick: () => sair() }, 'Sair desta conta')));
}

async function sair() {
  if (!confirm('Sair da conta neste computador?')) return;
  await invoke('sair', {});
  await carregar();
}

async function aposEntrar(resultado) {
  if (resultado.tipo === 'pronto') {
    $('#entrarMsg').textContent = '';
    await carregar();
  }
}

$('#btnEntrar').addEventListener('click', async () => {
  const botao = $('#btnEntrar');
  const msg = $('#entrarMsg');
  botao.disabled = true;
  msg.textContent = 'Continue no navegador que acabou de abrir…';
  try {
    await aposEntrar(await invoke('entrar', {}));
  } catch (e) {
    msg.textContent = falha(e);
  }
  botao.disabled = false;
});

$('#recarregar').addEventListener('click', () => listar());

for (const b of document.querySelectorAll('.nav')) {
  b.addEventListener('click', () => vista(b.dataset.vista));
}

listen('progresso', ({ payload }) => {
  progresso.set(payload.id, payload);
  desenhar();
});

listen('atualizado', ({ payload }) => {
  progresso.delete(payload);
  listar();
});

listen('pedido', () => carregar());

carregar();
