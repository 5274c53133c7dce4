/*
 * Moves the window behind a handle into the central frame, and calls the plug-in's unload at most
 * once per embed.
 */
#include "MainWindow.h"

#include "PluginModule.h"
#include "host/widgets/WindowHandle.h"

#include <QCloseEvent>
#include <QVBoxLayout>

MainWindow::MainWindow(PluginModule& plugin, QWidget* parent)
    : QMainWindow(parent), plugin_(plugin) {
  setObjectName(QStringLiteral("ZelmarMain"));
  setWindowTitle(QStringLiteral("Zelmar"));
  frame_ = new QWidget(this);
  frame_->setObjectName(QStringLiteral("ZelmarFrame"));
  auto* layout = new QVBoxLayout(frame_);
  layout->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(frame_);
}

bool MainWindow::Embed(std::uint32_t handle) {
  QWidget* w = host::FindWindowByHandle(handle);
  if (!w) return false;
  loaded_ = true;
  // Taken before the layout can resize the widget; the frame gets this size below.
  const QSize designed = w->size();
  w->setParent(frame_);
  w->setWindowFlags(Qt::Widget);
  frame_->layout()->addWidget(w);
  // Reparenting hides a widget, so it is shown again.
  w->show();
  if (!w->windowTitle().isEmpty()) setWindowTitle(QStringLiteral("Zelmar - ") + w->windowTitle());
  resize(designed);
  return true;
}

void MainWindow::Unload() {
  if (!loaded_) return;
  // Cleared first, so a nested or later call returns early.
  loaded_ = false;
  plugin_.ZOpUnLoadDll();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  Unload();
  event->accept();
}
