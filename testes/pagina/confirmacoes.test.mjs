import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as b from './banco.mjs';

let banco;
before(async () => { banco = await b.abrirNavegador(); });
after(() => banco.fechar());

const velmora = (page) => page.locator('article.prog', { has: page.locator('h2', { hasText: 'Velmora Estúdio' }) });

const casos = [
  {
    acao: 'roll back',
    fazer: (page) => velmora(page).getByRole('button', { name: 'voltar para 1.1.0' }).click(),
    pergunta: 'Voltar para a versão 1.1.0?',
    pedido: ['voltar', { id: 'velmora-estudio' }],
  },
  {
    acao: 'uninstall',
    fazer: (page) => velmora(page).getByRole('button', { name: 'desinstalar' }).click(),
    pergunta: 'Desinstalar Velmora Estúdio? Seus arquivos salvos fora do programa não são apagados.',
    pedido: ['desinstalar', { id: 'velmora-estudio' }],
  },
  {
    acao: 'sign out',
    preparar: (page) => page.click('.nav[data-vista="conta"]'),
    fazer: (page) => page.getByRole('button', { name: 'Sair desta conta' }).click(),
    pergunta: 'Sair da conta neste computador?',
    pedido: ['sair', {}],
  },
];

async function retrato(page) {
  return page.evaluate(() => ({
    corpo: document.body.className,
    main: document.querySelector('main').innerHTML,
    mini: document.querySelector('#contaMini').innerHTML,
  }));
}

for (const caso of casos) {
  test(`declining the ${caso.acao} box sends nothing and changes nothing`, async () => {
    const { page, dialogos } = await b.abrirPagina(banco, { estado: b.estadoComConta, catalogo: { ok: b.catalogo } });
    await velmora(page).waitFor();
    await caso.preparar?.(page);
    const antes = await retrato(page);
    dialogos.aceitar = false;
    await caso.fazer(page);
    await dialogos.esperar(1);
    assert.deepEqual(await retrato(page), antes);
    // Anything the declined action had sent would be recorded before this reload.
    await page.click('.nav[data-vista="programas"]');
    await page.click('#recarregar');
    await b.esperarChamadas(page, 'catalogo', 2);
    assert.deepEqual((await b.chamadas(page)).map((x) => x.cmd), ['estado', 'catalogo', 'catalogo']);
    assert.deepEqual(dialogos.mensagens, [{ tipo: 'confirm', texto: caso.pergunta }]);
    await page.close();
  });
}

test('accepted roll-back and uninstall send the id, alert a failure, and reload the list', async () => {
  const respostas = [
    // [case, answer, alert expected]
    [casos[0], { erro: 'Não há versão anterior deste programa.' }, 'Não há versão anterior deste programa.'],
    [casos[0], { ok: { versao: '1.1.0', anterior: null, fixada: true } }, null],
    [casos[1], { erro: 'O serviço de instalação não respondeu.' }, 'O serviço de instalação não respondeu.'],
    [casos[1], { ok: null }, null],
  ];
  for (const [caso, resposta, alerta] of respostas) {
    const { page, dialogos } = await b.abrirPagina(banco, { estado: b.estadoComConta, catalogo: { ok: b.catalogo } });
    await velmora(page).waitFor();
    await caso.preparar?.(page);
    await caso.fazer(page);
    await b.responder(page, caso.pedido[0], resposta);
    await b.esperarChamadas(page, 'catalogo', 2);
    const enviados = (await b.chamadas(page)).map((x) => [x.cmd, x.args]);
    assert.deepEqual(enviados, [['estado', {}], ['catalogo', {}], caso.pedido, ['catalogo', {}]]);
    const esperado = [{ tipo: 'confirm', texto: caso.pergunta }];
    if (alerta) esperado.push({ tipo: 'alert', texto: alerta });
    await dialogos.esperar(esperado.length);
    assert.deepEqual(dialogos.mensagens, esperado);
    await page.close();
  }
});
