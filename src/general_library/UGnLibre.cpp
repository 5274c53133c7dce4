#include "general_library/UGnLibre.h"

// The components are made by the topic files that own them; the fields start empty, zero
// or false by their initialisers, as the processes expect of a fresh module.
TDtmGnLibre::TDtmGnLibre(QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("DtmGnLibre"));
}

TDtmGnLibre::~TDtmGnLibre() { AplicarLogCacheAlSalir(); }
