#include "PluginModule.h"

#include <QFileInfo>

#include <dlfcn.h>

PluginModule::~PluginModule() {
  // The library stays mapped until the process ends: Qt keeps type information of the
  // plug-in's classes registered, and unmapping it under them is not worth the risk.
}

bool PluginModule::Open(const QString& path, QString& error) {
  path_ = path;
  if (!QFileInfo::exists(path)) {
    error = QStringLiteral("No se encontró el módulo %1").arg(path);
    return false;
  }
  dlerror();
  void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    error = QStringLiteral("No se pudo cargar el módulo %1: %2")
                .arg(path, QString::fromLocal8Bit(dlerror()));
    return false;
  }
  struct Export {
    const char* name;
    void** slot;
  } exports[] = {
      {"ZOpLoadDllW", reinterpret_cast<void**>(&ZOpLoadDllW)},
      {"ZOpUnLoadDll", reinterpret_cast<void**>(&ZOpUnLoadDll)},
  };
  for (const Export& e : exports) {
    *e.slot = dlsym(h, e.name);
    if (!*e.slot) {
      error =
          QStringLiteral("El módulo %1 no tiene la función %2").arg(path, QLatin1String(e.name));
      ZOpLoadDllW = nullptr;
      ZOpUnLoadDll = nullptr;
      dlclose(h);
      return false;
    }
  }
  handle_ = h;
  return true;
}
