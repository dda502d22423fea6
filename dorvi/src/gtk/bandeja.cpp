#include "dorvi/src/gtk/bandeja.h"

#include <string>

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include "dorvi/src/bandeja.h"

namespace nuvra::dorvi {

namespace {

constexpr const char* caminho_item = "/StatusNotifierItem";
constexpr const char* caminho_menu = "/MenuBar";

constexpr const char* interface_item = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)XML";

struct Bandeja {
    Aplicativo* app;
    GVariant* pixmaps;  // a(iiay), ARGB32 in network byte order as the protocol wants
};

GVariant* pixmaps_de(GList* icones) {
    GVariantBuilder lista;
    g_variant_builder_init(&lista, G_VARIANT_TYPE("a(iiay)"));
    for (GList* i = icones; i; i = i->next) {
        GdkPixbuf* original = GDK_PIXBUF(i->data);
        GdkPixbuf* imagem = gdk_pixbuf_get_has_alpha(original)
                                ? GDK_PIXBUF(g_object_ref(original))
                                : gdk_pixbuf_add_alpha(original, FALSE, 0, 0, 0);
        int largura = gdk_pixbuf_get_width(imagem), altura = gdk_pixbuf_get_height(imagem);
        int passo = gdk_pixbuf_get_rowstride(imagem);
        const guchar* pixels = gdk_pixbuf_read_pixels(imagem);
        std::string argb;
        argb.reserve(static_cast<std::size_t>(largura) * altura * 4);
        for (int y = 0; y < altura; ++y) {
            for (int x = 0; x < largura; ++x) {
                const guchar* p = pixels + y * passo + x * 4;
                argb += {static_cast<char>(p[3]), static_cast<char>(p[0]), static_cast<char>(p[1]),
                         static_cast<char>(p[2])};
            }
        }
        g_variant_builder_add(
            &lista, "(ii@ay)", largura, altura,
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
        g_object_unref(imagem);
    }
    return g_variant_ref_sink(g_variant_builder_end(&lista));
}

GVariant* ler_propriedade(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* nome, GError**, gpointer dados) {
    auto* bandeja = static_cast<Bandeja*>(dados);
    const std::string p = nome;
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string("bandeja");
    if (p == "Title") return g_variant_new_string(std::string(dica_bandeja).c_str());
    if (p == "Status") return g_variant_new_string("Active");
    if (p == "WindowId") return g_variant_new_int32(0);
    if (p == "IconPixmap") return g_variant_ref(bandeja->pixmaps);
    if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap")
        return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
    if (p == "ToolTip") {
        return g_variant_new("(s@a(iiay)ss)", "",
                             g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                             std::string(dica_bandeja).c_str(), "");
    }
    if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (p == "Menu") return g_variant_new_object_path(caminho_menu);
    return g_variant_new_string("");
}

void chamar_metodo(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* metodo,
                   GVariant*, GDBusMethodInvocation* invocacao, gpointer dados) {
    auto* bandeja = static_cast<Bandeja*>(dados);
    // Activate is the left click; the menu opens on the host's own right click.
    if (std::string_view(metodo) == "Activate")
        ao_clicar_bandeja(*bandeja->app, EventoBandeja::esquerdo_solto);
    g_dbus_method_invocation_return_value(invocacao, nullptr);
}

void registrar_no_observador(GDBusConnection* conexao, const gchar*, const gchar*, gpointer) {
    g_dbus_connection_call(conexao, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                           "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
                           g_variant_new("(s)", g_dbus_connection_get_unique_name(conexao)),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

DbusmenuMenuitem* item_de_menu(int id, const ItemBandeja& item, Bandeja* bandeja) {
    DbusmenuMenuitem* mi = dbusmenu_menuitem_new_with_id(id);
    dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_LABEL,
                                   std::string(item.texto).c_str());
    g_object_set_data(G_OBJECT(mi), "acao", const_cast<ItemBandeja*>(&item));
    g_signal_connect(mi, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(+[](DbusmenuMenuitem* m, guint, gpointer dados) {
                         auto* escolhido = static_cast<const ItemBandeja*>(
                             g_object_get_data(G_OBJECT(m), "acao"));
                         ao_escolher_menu(*static_cast<Bandeja*>(dados)->app, escolhido->id);
                     }),
                     bandeja);
    return mi;
}

}  // namespace

Resultado<void> criar_bandeja(GDBusConnection* conexao, Aplicativo& app, GList* icones) {
    // Lives as long as the process, like the icon it describes.
    auto* bandeja = new Bandeja{&app, pixmaps_de(icones)};

    DbusmenuMenuitem* raiz = dbusmenu_menuitem_new();
    int id = 0;
    for (const auto& item : itens_bandeja)
        dbusmenu_menuitem_child_append(raiz, item_de_menu(++id, item, bandeja));
    DbusmenuServer* servidor = dbusmenu_server_new(caminho_menu);
    dbusmenu_server_set_root(servidor, raiz);

    GError* erro = nullptr;
    GDBusNodeInfo* no = g_dbus_node_info_new_for_xml(interface_item, &erro);
    if (!no) {
        std::string texto = erro->message;
        g_error_free(erro);
        return falha(texto);
    }
    static const GDBusInterfaceVTable tabela{chamar_metodo, ler_propriedade, nullptr, {}};
    guint registro = g_dbus_connection_register_object(conexao, caminho_item, no->interfaces[0],
                                                       &tabela, bandeja, nullptr, &erro);
    g_dbus_node_info_unref(no);
    if (registro == 0) {
        std::string texto = erro->message;
        g_error_free(erro);
        return falha(texto);
    }
    g_bus_watch_name_on_connection(conexao, "org.kde.StatusNotifierWatcher",
                                   G_BUS_NAME_WATCHER_FLAGS_NONE, registrar_no_observador, nullptr,
                                   nullptr, nullptr);
    return {};
}

}  // namespace nuvra::dorvi
