/*
 * Hosts a caller's Qt dialog in a temporary TForm and wraps the error box and save dialog as plain
 * functions. They share no state; the hosted dialog is lent to the form only while ShowModal runs.
 */
#include "platform/vcl/TelasQt.h"

#include <QDialog>
#include <QVBoxLayout>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/OpenDialog.h"
#include "platform/vcl/QtText.h"

namespace platform::vcl {

int ExecutarDialogoQt(QDialog& dialogo, const std::string& nome, const std::string& caption, bool maximizado) {
  TForm form(nullptr);
  form.SetName(nome);
  form.SetCaption(caption);
  QWidget* area = form.ClientWidget();
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  dialogo.setParent(area, Qt::Widget);
  layout->addWidget(&dialogo);
  bool aceito = false;
  // aceito stays false unless finished arrives with Accepted, so a form closed any other way
  // returns Rejected.
  const auto conexao = QObject::connect(&dialogo, &QDialog::finished, [&form, &aceito](int r) {
    aceito = r == QDialog::Accepted;
    form.SetModalResult(aceito ? mrOk : mrCancel);
  });
  dialogo.setVisible(true);
  // Each side is raised separately: a hint of 300x500 opens at 480x500.
  const QSize tamanho = dialogo.sizeHint().expandedTo(QSize(480, 360));
  form.SetBounds(0, 0, tamanho.width(), tamanho.height());
  if (maximizado)
    form.Widget()->setWindowState(Qt::WindowMaximized);
  else
    form.SetPosition(TPosition::poScreenCenter);
  form.ShowModal();
  // The lambda refers to the locals form and aceito, which the dialog outlives.
  QObject::disconnect(conexao);
  // The dialog is the caller's: out of the form before the form goes.
  layout->removeWidget(&dialogo);
  dialogo.hide();
  dialogo.setParent(nullptr);
  return aceito ? QDialog::Accepted : QDialog::Rejected;
}

void MostrarErro(const std::string& texto) { MessageDlg(texto, TMsgDlgType::mtError, mbOK); }

// The incoming arquivo is the proposed name; cancelling leaves it untouched.
bool EscolherArquivoSalvar(const std::string& filtro, std::string& arquivo) {
  TSaveDialog salvar(nullptr);
  salvar.Title = "Salvar";
  salvar.Filter = filtro;
  salvar.FilterIndex = 1;
  salvar.FileName = arquivo;
  if (!salvar.Execute()) return false;
  arquivo = salvar.FileName;
  return true;
}

}  // namespace platform::vcl
