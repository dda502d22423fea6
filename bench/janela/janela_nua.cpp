// The reference: a bare single-instance WebKitGTK window showing the same page files from disk,
// with nothing of ours in it. Hidden with --bandeja; closing hides it.
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

GtkWidget* janela = nullptr;

void iniciar(GApplication* app, gpointer) {
    janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(janela), "Janela Nua");
    gtk_window_set_default_size(GTK_WINDOW(janela), 1040, 680);
    gtk_window_set_position(GTK_WINDOW(janela), GTK_WIN_POS_CENTER);
    g_signal_connect(janela, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    GtkWidget* vista = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(janela), vista);
    gtk_widget_show(vista);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), "file://" JANELA_NUA_PAGINA);
    gtk_application_add_window(GTK_APPLICATION(app), GTK_WINDOW(janela));
    g_application_hold(app);
}

int linha(GApplication*, GApplicationCommandLine* cmd, gpointer) {
    int n = 0;
    gchar** argv = g_application_command_line_get_arguments(cmd, &n);
    bool bandeja = n > 1 && std::string(argv[1]) == "--bandeja";
    g_strfreev(argv);
    if (!bandeja) gtk_window_present(GTK_WINDOW(janela));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    GtkApplication* app =
        gtk_application_new("com.exemplo.janela-nua", G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(app, "startup", G_CALLBACK(iniciar), nullptr);
    g_signal_connect(app, "command-line", G_CALLBACK(linha), nullptr);
    return g_application_run(G_APPLICATION(app), argc, argv);
}
