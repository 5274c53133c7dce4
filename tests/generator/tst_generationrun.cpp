#include "GenerationRunFixture.h"

namespace {

using namespace genrun;

TEST_F(GenerationRunDb, WorkedExampleByteForByte) {
  WorkedExample();
  Mov(1, 1, "R", "2021-04-30 00:00:00", "999", 1, "D");  // never selected
  int inicio = 0, final = 0, docs = 0, finDocs = 0;
  QStringList mensajes;
  dtm_->OnInicioProceso = [&](QObject*) { ++inicio; };
  dtm_->OnFinalProceso = [&](QObject*) { ++final; };
  dtm_->OnInicioDocumento = [&](QObject*, const QString& m) {
    ++docs;
    mensajes << m;
  };
  dtm_->OnFinalDocumento = [&](QObject*) { ++finDocs; };
  dtm_->IniciarProceso();

  EXPECT_FALSE(dtm_->HuboError());
  EXPECT_TRUE(dtm_->ContinuarProceso());
  EXPECT_EQ(dtm_->TotalDocumentos(), 2);
  EXPECT_EQ(Files(), QStringList{kNomina});
  EXPECT_EQ(Bytes(kNomina), testsupport::ReadAll(testsupport::FixturePath(
                                QStringLiteral("generator/worked_example_nomina.txt"))));
  EXPECT_EQ(inicio, 1);
  EXPECT_EQ(final, 1);
  EXPECT_EQ(docs, 2);
  EXPECT_EQ(finDocs, 2);
  EXPECT_EQ(mensajes, (QStringList{QStringLiteral("Cuenta: 510"), QStringLiteral("Cuenta: 250")}));
  EXPECT_TRUE(Errors().isEmpty());
  EXPECT_FALSE(dtm_->CDSNmNCMov().Active());
  EXPECT_FALSE(dtm_->CDSMovPorTipo().Active());
  EXPECT_TRUE(dtm_->CDSNmNcrco().Active());  // kept for the module's life
  ASSERT_EQ(dtm_->ArchivosEscritos().size(), 1u);
  EXPECT_EQ(dtm_->ArchivosEscritos()[0].Asientos, 1);
  EXPECT_EQ(dtm_->ArchivosEscritos()[0].Detalles, 2);

  EXPECT_EQ(dtm_->Salida(), TDtmNmDelvo::TSalida::Confirmada);
  // As readable as any file the user makes: the accounting system's import must read it.
  const mode_t mascara = ::umask(022);
  dtm_->IniciarProceso();
  ::umask(mascara);
  EXPECT_TRUE(QFileInfo(Path(kNomina)).permissions() & QFileDevice::ReadOther);
  // The run record describes the file, and the folder checks out against it.
  const generator::TRegistroCorrida& c = dtm_->Corrida();
  ASSERT_EQ(c.Archivos.size(), 1u);
  EXPECT_EQ(c.Archivos[0].Nombre, kNomina);
  EXPECT_EQ(c.Archivos[0].Pesos(), (generator::TTotales{25000, 25000}));
  EXPECT_EQ(c.Archivos[0].Dolares(), (generator::TTotales{6250, 6250}));
  EXPECT_EQ(c.Archivos[0].Sha256, generator::Sha256Hex(Bytes(kNomina)));
  EXPECT_EQ(c.Movimientos, 2);
  EXPECT_EQ(c.Resultado, QStringLiteral("exitoso"));
  // The database's own totals, and the files and errors accounting for them.
  EXPECT_TRUE(c.Conciliado);
  ASSERT_EQ(c.TotalesBaseDatos.size(), 1u);
  EXPECT_EQ(c.TotalesBaseDatos[0].Tipo.Texto, QStringLiteral("N"));
  EXPECT_EQ(c.TotalesBaseDatos[0].Movimientos, 2);
  EXPECT_EQ(generator::CentavosDeSuma(c.TotalesBaseDatos[0].Debito), 25000);
  EXPECT_EQ(generator::CentavosDeSuma(c.TotalesBaseDatos[0].Credito), 25000);
  EXPECT_TRUE(generator::VerificarCarpeta(out_).isEmpty())
      << generator::VerificarCarpeta(out_).join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(dtm_->ResumenSalida(),
            QStringList{QStringLiteral("ZNmDelvo - Nomina.txt: 1 asientos, 2 líneas de detalle; "
                                       "pesos: débito 250.00, crédito 250.00; dólares: débito "
                                       "62.50, crédito 62.50")});

  // A second run over the same data writes the same bytes (the old file is replaced).
  dtm_->IniciarProceso();
  EXPECT_EQ(Bytes(kNomina), testsupport::ReadAll(testsupport::FixturePath(
                                QStringLiteral("generator/worked_example_nomina.txt"))));

  // One byte changed is found by the check.
  danado_ = true;
  QByteArray changed = Bytes(kNomina);
  changed[changed.indexOf("62.50")] = '7';
  Touch(kNomina, changed);
  const QStringList differences = generator::VerificarCarpeta(out_);
  EXPECT_FALSE(differences.isEmpty());
  EXPECT_TRUE(differences.join(QLatin1Char('\n')).contains(QStringLiteral("SHA-256")));
}

TEST_F(GenerationRunDb, TypesShareFilesAndNumberTheirEntries) {
  // The account uses neither cost centre nor third party, so its lines start with 00.00.000 and
  // end with ND.
  Cuenta(1, 1, "1", "'N'", "'N'");
  Mov(1, 1, "A", "2021-04-30 00:00:00", "1", 100, "D");
  Mov(1, 1, "A", "2021-04-30 00:00:00", "1", 100, "C");
  // The last line of a type takes the dollars that balance the type, not its own conversion. Here
  // 25.00 debit and 25.00 credit already cancel out, so this line gets 0.00 instead of 40 / 4 =
  // 10.00.
  Mov(1, 1, "A", "2021-05-31 00:00:00", "1", 40, "D");
  Mov(1, 1, "S", "2021-04-30 00:00:00", "1", 8, "D");
  Mov(1, 1, "S", "2021-04-30 10:30:00", "1", 8, "C");  // another time of day: a new entry
  // A type with a single movement has nothing to balance against, so its dollars are 0.00 rather
  // than 3.13.
  Mov(1, 1, "P", "2021-03-31 00:00:00", "1", 12.5, "D");
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError());
  EXPECT_EQ(Files(), (QStringList{kParafiscales, kProvisiones}));
  // A before S on every backend, each numbered from 1.
  const QByteArray a(
      "*ASIENTO*\r\n0000000001,72,2021-04-30,A\r\n"
      "00.00.000,1,04/2021,PARAFISCALES,100.00,25.00,0,D,ND\r\n"
      "00.00.000,1,04/2021,PARAFISCALES,100.00,25.00,0,C,ND\r\n"
      "*ASIENTO*\r\n0000000002,72,2021-05-31,A\r\n"
      "00.00.000,1,05/2021,PARAFISCALES,40.00,0.00,0,D,ND\r\n");
  // Entries split on the full date and time, but the header prints the date alone, so both read
  // 2021-04-30. The credit closes the type with the 2.00 that the debit left open.
  const QByteArray s(
      "*ASIENTO*\r\n0000000001,72,2021-04-30,A\r\n"
      "00.00.000,1,04/2021,SEGURIDAD SOCIAL,8.00,2.00,0,D,ND\r\n"
      "*ASIENTO*\r\n0000000002,72,2021-04-30,A\r\n"
      "00.00.000,1,04/2021,SEGURIDAD SOCIAL,8.00,2.00,0,C,ND\r\n");
  const QByteArray shared = Bytes(kParafiscales);
  EXPECT_EQ(shared, a + s);
  EXPECT_EQ(Bytes(kProvisiones), QByteArray("*ASIENTO*\r\n0000000001,73,2021-03-31,A\r\n"
                                            "00.00.000,1,03/2021,PROVISIONES,12.50,0.00,0,D,"
                                            "ND\r\n"));
  // One account, asked once for the whole run.
  EXPECT_EQ(dtm_->PreguntasReglas(), 1);
}

// Every type of the table, as it is: its file, its header code and type name, the caption
// of its progress window; and a later run without it leaves no file of it behind.
TEST_F(GenerationRunDb, EveryTypeOfTheTableReachesItsOwnFile) {
  struct Titulos : progress::IInfoP50View {
    progress::TInfoP50Logic& m;
    QStringList& vistos;
    Titulos(progress::TInfoP50Logic& modelo, QStringList& v) : m(modelo), vistos(v) {}
    void Changed(unsigned parts, bool) override {
      if (parts & progress::kInfoP50LTipo) vistos << m.LTipoEnProceso();
    }
    void ProcessMessages(bool) override {}
  };
  QStringList titulos;
  dtm_->SetVistaProgreso(
      [&](progress::TInfoP50Logic& modelo) { return std::make_unique<Titulos>(modelo, titulos); });
  Cuenta(1, 1, "1", "'N'", "'N'");
  const auto tipos = generator::TiposContabilizacion();
  for (const generator::TTipoContabilizacion& t : tipos) {
    const QByteArray letra = QString(QChar(t.Letra)).toLatin1();
    Mov(1, 1, letra.constData(), "2021-04-30 00:00:00", "1", 100, "D");
    Mov(1, 1, letra.constData(), "2021-04-30 00:00:00", "1", 100, "C");
  }
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError());
  for (const generator::TTipoContabilizacion& t : tipos) {
    const QString tipo(QChar(t.Letra));
    const QString archivo = generator::NombreArchivoPlano(tipo);
    EXPECT_EQ(archivo, QStringLiteral("ZNmDelvo - ") + t.NombreArchivo + QStringLiteral(".txt"));
    const QByteArray bytes = Bytes(archivo);
    EXPECT_TRUE(bytes.contains(QByteArray(",") + t.CodigoContable.data() + ",2021-04-30,A\r\n"))
        << tipo.toStdString();
    EXPECT_TRUE(bytes.contains(QByteArray(",04/2021,") + t.NombreTipo.data() + ",100.00,25.00,"))
        << tipo.toStdString();
    EXPECT_TRUE(titulos.contains(QStringLiteral("Tipo: ") + tipo + QStringLiteral(" — ") +
                                 QString::fromUtf8(t.Etiqueta)))
        << titulos.join(QStringLiteral(" | ")).toStdString();
  }
  EXPECT_EQ(dtm_->Corrida().Archivos.size(),
            static_cast<std::size_t>(generator::NombresArchivosPlanos().size()));

  // Only the first type's movements now: the other types' files go with the new set.
  const QString primero(QChar(tipos.front().Letra));
  db_->Exec(QStringLiteral("DELETE FROM NM_NCMOV WHERE TIP_CONT <> '%1'").arg(primero));
  dtm_->IniciarProceso();
  EXPECT_EQ(Files(), QStringList{generator::NombreArchivoPlano(primero)});
}

TEST_F(GenerationRunDb, EveryMovementEndsInOneLineOrOneError) {
  MovimientosSinRestricciones();
  Cuenta(1, 1, "1", "'N'", "'N'");
  OldSet();
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "X", "2021-04-30 00:00:00", "1", 4, "D");   // no type of the files
  Mov(1, 1, "''", "2021-04-30 00:00:00", "1", 8, "D");  // a quote
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "C");
  db_->Exec(
      QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, FEC_PROC, "
                     "COD_CUEN, VAL_TRAN, NAT_TRAN) VALUES (900, 1, 1, NULL, "
                     "'2021-04-30 00:00:00', '1', 4, 'D')"));
  dtm_->IniciarProceso();
  EXPECT_TRUE(dtm_->HuboError());
  const QStringList errors = ErrorsOfMovementsWithoutAType();
  ASSERT_EQ(errors.size(), 3) << errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(errors.join(QString()).contains(QStringLiteral("Tipo: (nulo)")));
  // The old set went: its unknown type's file with it; this run's errors are in the error file.
  EXPECT_EQ(Files(), (QStringList{kNomina, QStringLiteral("ZNmDelvo.Err")}));
  EXPECT_EQ(Bytes(kNomina).count("\r\n"), 4);
  EXPECT_EQ(Bytes(QStringLiteral("ZNmDelvo.Err")).count("\r\n"), 3);
  ASSERT_EQ(dtm_->Corrida().Errores.size(), 1u);
  EXPECT_EQ(dtm_->Corrida().Errores[0].Cantidad, 3);
  EXPECT_TRUE(generator::VerificarCarpeta(out_).isEmpty());
}

// Types the data layer would cut to one character ("N ", "NX", "N" and a NUL) are not the
// database's "N": the run reads them whole, each an error of its movement, and the database's
// own totals agree with what it wrote.
TEST_F(GenerationRunDb, MovementsThatCannotMakeASoundRecordAreErrors) {
  MovimientosSinRestricciones();
  Cuenta(1, 1, "1", "'S'", "'N'");
  Cuenta(1, 1, "2", "'S'", "'N'");
  Relacion(1, 1, 3, "01.02.003");
  // Written as it stands, this code would add a field to the line and start an entry of its own.
  Relacion(1, 1, 4, "01,02\r\n*ASIENTO*");
  // Values are pasted in as SQL text, so a case can pass NULL, a quoted string or an expression.
  // Keys are given by hand, as Mov is not used in this test.
  auto insert = [&](int rmt, const char* fecha, const char* cuenta, const char* valor,
                    const char* nat, const char* ccos) {
    db_->Exec(QStringLiteral("INSERT INTO NM_NCMOV (RMT_MOVI, COD_EMPR, COD_CONT, TIP_CONT, "
                             "FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN, COD_CCOS) VALUES "
                             "(%1, 1, 1, 'N', %2, %3, %4, %5, %6)")
                  .arg(rmt)
                  .arg(QLatin1String(fecha), QLatin1String(cuenta), QLatin1String(valor),
                       QLatin1String(nat), QLatin1String(ccos)));
  };
  const char* d = "'2021-04-30 00:00:00'";
  insert(1, d, "'1'", "4", "'D'", "3");       // sound
  insert(2, "NULL", "'1'", "4", "'D'", "3");  // no date
  insert(3, d, "NULL", "4", "'D'", "3");      // no account
  insert(4, d, "'1'", "NULL", "'D'", "3");    // no amount
  insert(5, d, "'1'", "4", "NULL", "3");      // no nature
  insert(6, d, "'1'", "4", "''", "3");        // an empty nature
  insert(7, d, "'1,9'", "4", "'D'", "3");     // a separator in the account
  // Each backend needs its own way to store a carriage return and line feed inside the account;
  // the stored text is the same, 1, CR, LF, X.
  insert(8, d, db_->IsPg() ? "E'1\r\nX'" : "'1' || char(13, 10) || 'X'", "4", "'D'", "3");
  // The movement itself is sound; the fault shows up when cost centre 4 is turned into its
  // relation code, which is why account 2 has to use cost centres.
  insert(9, d, "'2'", "4", "'D'", "4");   // a relation code that breaks the record
  insert(10, d, "'1'", "4", "'C'", "3");  // sound
  dtm_->IniciarProceso();
  const QString all = Errors().join(QLatin1Char('\n'));
  // Rows 2 to 9 give one error each, and rows 1 and 10 are written as the two lines of a single
  // entry.
  EXPECT_EQ(Errors().size(), 8) << all.toStdString();
  for (const char* campo :
       {"Movimiento sin Fecha de Proceso (FEC_PROC)", "Movimiento sin Código de Cuenta (COD_CUEN)",
        "Movimiento sin Valor Transacción (VAL_TRAN)",
        "Movimiento sin Naturaleza de la Transacción (NAT_TRAN)",
        "Carácter no permitido en Código de Cuenta (COD_CUEN)", "(COD_CREL)"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(campo))) << campo;
  EXPECT_EQ(Bytes(kNomina), QByteArray("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n"
                                       "01.02.003,1,04/2021,NOMINA,4.00,1.00,0,D,ND\r\n"
                                       "01.02.003,1,04/2021,NOMINA,4.00,1.00,0,C,ND\r\n"));
  EXPECT_TRUE(generator::VerificarCarpeta(out_).isEmpty());
}

// A value the file could only carry changed is an error of its movement, named with the
// field; the file holds the sound movements only, and never a "?" in place of a character.
TEST_F(GenerationRunDb, ASelectionWithoutMovementsChangesNothing) {
  OldSet();
  const auto before = Snapshot();
  int inicio = 0, final = 0;
  // Both events fire even when nothing is selected, so a listener that waits for the end is not
  // left waiting.
  dtm_->OnInicioProceso = [&](QObject*) { ++inicio; };
  dtm_->OnFinalProceso = [&](QObject*) { ++final; };
  dtm_->IniciarProceso();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(inicio, 1);
  EXPECT_EQ(final, 1);
  EXPECT_EQ(dtm_->TotalDocumentos(), 0);
  EXPECT_FALSE(dtm_->HuboError());
  EXPECT_EQ(dtm_->Salida(), TDtmNmDelvo::TSalida::SinMovimientos);
  EXPECT_EQ(dtm_->ResumenSalida(),
            QStringList{QStringLiteral(
                "No se encontraron movimientos para exportar; no se cambió ningún archivo")});
}

TEST_F(GenerationRunDb, ADryRunWritesNothingInTheFolder) {
  WorkedExample();
  OldSet();
  const auto before = Snapshot();
  // The run still builds its content and fills in Corrida(), so the hash compared below is that of
  // the file a real run would have written.
  dtm_->SetEnsayo(true);
  dtm_->IniciarProceso();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(dtm_->Salida(), TDtmNmDelvo::TSalida::Ensayo);
  ASSERT_EQ(dtm_->Corrida().Archivos.size(), 1u);
  EXPECT_TRUE(dtm_->Corrida().Ensayo);
  EXPECT_EQ(dtm_->Corrida().Archivos[0].Sha256,
            generator::Sha256Hex(testsupport::ReadAll(
                testsupport::FixturePath(QStringLiteral("generator/worked_example_nomina.txt")))));
}

TEST_F(GenerationRunDb, OneWriterPerFolder) {
  WorkedExample();
  OldSet();
  const auto before = Snapshot();
  {
    // Holds the folder from construction to the end of this block. The generator must fail while
    // it lives and succeed after it is gone, which the scope makes certain.
    generator::OutputSet other(out_);
    try {
      dtm_->IniciarProceso();
      ADD_FAILURE() << "no error";
    } catch (const rtl::EInOutError& e) {
      EXPECT_TRUE(e.Message().startsWith(
          QStringLiteral("Otra exportación está escribiendo en la carpeta de salida")))
          << e.Message().toStdString();
    }
    // Checked while the other writer still holds the folder, so the refused run cannot have
    // touched the old set first.
    EXPECT_EQ(Snapshot(), before);
  }
  // Once the other run is gone, the folder is free again.
  dtm_->IniciarProceso();
  EXPECT_EQ(Files(), QStringList{kNomina});
}

TEST_F(GenerationRunDb, AFullDiskChangesNothing) {
  WorkedExample();
  // A second type gives the run a second file, so a write can fail when one file is already done.
  Mov(1, 1, "P", "2021-04-30 00:00:00", "250", 4, "D");
  OldSet();
  const auto before = Snapshot();
  // Writes fail as a full disk makes them fail: at the second file, then at the journal.
  for (qint64 allowed : {1, 2, 4}) {
    qint64 writes = 0;
    // Returning false makes the write fail. With allowed at 2 the first write passes and the
    // second fails, as do later ones; with 4, three pass.
    generator::OutputSet::WriteHookForTests = [&](qint64) { return ++writes < allowed; };
    // Empties the log between rounds, so each failed run must account for exactly one entry.
    lib_.InicLog();
    EXPECT_THROW(dtm_->IniciarProceso(), generator::EFalloFatal) << allowed;
    // The hook is static; left in place it would break later runs and would refer to a counter
    // that no longer exists.
    generator::OutputSet::WriteHookForTests = nullptr;
    EXPECT_EQ(Snapshot(), before) << allowed;
    EXPECT_EQ(Errors().size(), 1) << allowed;
  }
}

// Killed (here: failed) at each rename of its commit, a run never leaves a folder that a
// reader who checks the record first takes for a finished set: the record says "confirmando"
// or describes the files there; the next run finishes the commit.
TEST_F(GenerationRunDb, AReaderThatChecksTheRecordNeverSeesAMixedSet) {
  WorkedExample();
  Mov(1, 1, "P", "2021-04-30 00:00:00", "250", 4, "D");
  dtm_->IniciarProceso();
  auto reader = [&](const char* when) {
    const auto r = generator::LeerRegistroCorrida(out_);
    ASSERT_TRUE(r) << when;
    if (r->Resultado == generator::kResultadoConfirmando) return;
    QStringList d =
        generator::VerificarCarpeta(out_).filter(QStringLiteral("a medias"), Qt::CaseSensitive);
    EXPECT_EQ(generator::VerificarCarpeta(out_).size(), d.size())
        << when << generator::VerificarCarpeta(out_).join(u'\n').toStdString();
  };
  dtm_->SetValorDolar(5.0);
  // Renames: the journal, the record that says a commit goes on, two type files, the record.
  for (int falla = 0; falla <= 5; ++falla) {
    int renames = 0;
    generator::OutputSet::FileOpHookForTests = [&](generator::OutputSet::FileOp op, const QString&,
                                                   const QString&) {
      if (op != generator::OutputSet::FileOp::Rename) return 0;
      reader("before a rename");
      return ++renames == falla ? EIO : 0;
    };
    lib_.InicLog();
    try {
      dtm_->IniciarProceso();
      EXPECT_EQ(falla, 0);
    } catch (const generator::EFalloFatal& e) {
      // Past the commit point the message says what changed, never that nothing did.
      EXPECT_EQ(e.Message().contains(QStringLiteral("No se cambió ningún archivo")), falla <= 2)
          << falla << e.Message().toStdString();
      EXPECT_EQ(Errors().size(), 1);
    }
    generator::OutputSet::FileOpHookForTests = nullptr;
    reader("after the run");
    { generator::OutputSet next(out_); }
    EXPECT_EQ(generator::VerificarCarpeta(out_), QStringList()) << falla;
    dtm_->SetValorDolar(falla % 2 ? 5.0 : 4.0);
  }
}

// The read-back check reads the disk: a staged file changed between its writing and the
// check fails the run, and nothing of the previous set changes.
TEST_F(GenerationRunDb, AStagedFileCorruptedBeforeTheCheckFailsTheRun) {
  WorkedExample();
  OldSet();
  const auto before = Snapshot();
  dtm_->OnFinalProceso = [&](QObject*) {
    // The staged files are open in this process, named or not yet.
    const QByteArray carpeta = QFile::encodeName(QDir(out_).canonicalPath()) + '/';
    for (const QString& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
      char destino[4096] = {};
      const QByteArray ruta = QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd);
      if (::readlink(ruta.constData(), destino, sizeof destino - 1) <= 0 ||
          !QByteArray(destino).startsWith(carpeta))
        continue;
      QFile f(QString::fromLocal8Bit(ruta));
      if (f.open(QIODevice::ReadWrite) && f.size() > 20 && f.seek(20)) f.write("#");
    }
  };
  try {
    dtm_->IniciarProceso();
    ADD_FAILURE() << "no error";
  } catch (const generator::EFalloFatal& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("La verificación del archivo escrito falló")))
        << e.Message().toStdString();
  }
  EXPECT_EQ(Snapshot(), before);
}

// Verify compares each file's size with the record's, and names every file an import of the
// folder's names would take that the record lacks.
TEST_F(GenerationRunDb, VerifyChecksSizesAndNamesStrayFiles) {
  WorkedExample();
  dtm_->IniciarProceso();
  danado_ = true;
  QByteArray record = Bytes(generator::NombreRegistroCorrida());
  const QByteArray bytes = "\"bytes\": " + QByteArray::number(Bytes(kNomina).size());
  ASSERT_TRUE(record.contains(bytes));
  Touch(generator::NombreRegistroCorrida(), record.replace(bytes, "\"bytes\": 7"));
  Touch(QStringLiteral("ZNmDelvo - Nomina (2).txt"));
  Touch(QStringLiteral("ZNmDelvo - Otro.txt"));
  Touch(QStringLiteral("notas.txt"));
  const QStringList d = generator::VerificarCarpeta(out_);
  EXPECT_EQ(d.filter(QStringLiteral("ZNmDelvo - Nomina.txt: mide ")).size(), 1)
      << d.join(u'\n').toStdString();
  EXPECT_EQ(d.filter(QStringLiteral("ZNmDelvo - Nomina (2).txt: tiene nombre")).size(), 1);
  EXPECT_EQ(d.filter(QStringLiteral("ZNmDelvo - Otro.txt: tiene nombre")).size(), 1);
  EXPECT_TRUE(d.filter(QStringLiteral("notas.txt")).isEmpty());
}

TEST_F(GenerationRunDb, RunsThatCannotStartTouchNothing) {
  WorkedExample();
  Touch(kNomina);
  int eventos = 0;
  dtm_->OnInicioProceso = [&](QObject*) { ++eventos; };
  dtm_->OnFinalProceso = [&](QObject*) { ++eventos; };

  // A statement whose FROM is followed by a tab runs, but holds no "FROM ".
  QStringList lineas = {QStringLiteral("SELECT ") + generator::ListaColumnasMovimiento() +
                        QStringLiteral(" FROM\tNM_NCMOV")};
  dtm_->QryNmNCMov().SetSQL(lineas);
  try {
    dtm_->IniciarProceso();
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("No fue posible encontrar la sentencia \"FROM \" en la "
                                          "sentencia SQL ") +
                               lineas[0] + QStringLiteral("  "));
  }
  EXPECT_EQ(Bytes(kNomina), QByteArray("old\r\n"));

  // A selection that does not open.
  dtm_->QryNmNCMov().SetSQL({QStringLiteral("SELECT * FROM NM_NO_EXISTE")});
  EXPECT_THROW(dtm_->IniciarProceso(), rtl::EDatabaseError);
  EXPECT_EQ(Bytes(kNomina), QByteArray("old\r\n"));
  EXPECT_EQ(eventos, 0);
  EXPECT_TRUE(Errors().isEmpty());
  EXPECT_FALSE(dtm_->HuboError());
}

// The server goes away in the middle of a type: the run ends at once with one entry, and
// the previous files stay.
TEST_F(GenerationRunDb, ALostConnectionEndsTheRunAtOnce) {
  if (!db_->IsPg()) GTEST_SKIP() << "a lost server is a PostgreSQL case";
  for (int i = 0; i < 200; ++i) {
    // Each movement gets an account of its own, because a rule already asked for is remembered.
    // With one shared account the run could go on without noticing that the server is gone.
    const QByteArray cuenta = QByteArray::number(1000 + i);
    Cuenta(1, 1, cuenta.constData(), "'N'", "'N'");
    Mov(1, 1, "N", "2021-04-30 00:00:00", cuenta.constData(), 4, i % 2 ? "D" : "C");
  }
  OldSet();
  const auto before = Snapshot();
  int documentos = 0;
  dtm_->OnInicioDocumento = [&](QObject*, const QString&) {
    // Acts in the middle of the type, when some movements are already through. The statement ends
    // the other sessions on this database and spares its own, so the fixture's connection survives
    // for the checks.
    if (++documentos == 3) {
      db_->Exec(
          QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                         "datname = current_database() AND pid <> pg_backend_pid()"));
    }
  };
  EXPECT_THROW(dtm_->IniciarProceso(), generator::EFalloFatal);
  EXPECT_LE(documentos, 4);  // no attempt per remaining movement
  EXPECT_EQ(Errors().size(), 1) << Errors().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(GenerationRunDb, AFolderThatCannotTakeTheFilesChangesNothing) {
  Cuenta(1, 1, "1", "'N'", "'N'");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "P", "2021-04-30 00:00:00", "1", 4, "D");
  int eventos = 0;
  // The parent folder exists but "missing" does not, and the run must refuse it rather than create
  // it.
  Recreate(out_ + QStringLiteral("/missing"));
  dtm_->OnInicioProceso = [&](QObject*) { ++eventos; };
  try {
    dtm_->IniciarProceso();
    ADD_FAILURE() << "no error";
  } catch (const rtl::EInOutError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("La carpeta de salida no existe")));
  }
  // The folder is checked before the start event, so there is no event and no log entry.
  EXPECT_EQ(eventos, 0);
  EXPECT_TRUE(Errors().isEmpty());

  // A folder where a file should be: the run fails before any file is replaced.
  Recreate();
  OldSet();
  // The old file has to go before a folder can take its name. Snapshot lists files alone, so it
  // compares the rest of the old set, including the Provisiones file this run would have replaced.
  QFile::remove(Path(kNomina));
  QDir(out_).mkdir(kNomina);
  const auto before = Snapshot();
  EXPECT_THROW(dtm_->IniciarProceso(), generator::EFalloFatal);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(GenerationRunDb, ARateThatIsNotPositiveIsRefusedFirst) {
  WorkedExample();
  OldSet();
  const auto before = Snapshot();
  // NaN needs its own case: a test for rate <= 0 is false for it and would let it through.
  for (double rate : {0.0, -4.0, std::nan("")}) {
    dtm_->SetValorDolar(rate);
    EXPECT_THROW(dtm_->IniciarProceso(), rtl::Exception) << rate;
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(GenerationRunDb, MovementFailuresAreRecordedAndTheRunGoesOn) {
  WorkedExample();
  // A later date opens a second entry, which shows that the run continues past the failed
  // movement.
  Mov(1, 1, "N", "2021-05-31 00:00:00", "250", 10, "C");
  int finDocs = 0;
  dtm_->OnFinalDocumento = [&](QObject*) { ++finDocs; };
  // An event handler that fails spoils only its own movement.
  dtm_->OnInicioDocumento = [](QObject*, const QString& m) {
    // Matches one account, so of three movements one fails and two go through.
    if (m == QLatin1String("Cuenta: 510")) throw rtl::Exception(QStringLiteral("no"));
  };
  dtm_->IniciarProceso();
  EXPECT_TRUE(dtm_->HuboError());
  EXPECT_EQ(Errors(), QStringList{QStringLiteral("<b>Tipo: N:</b>  no")});
  // The failed movement gets no end event: three were started and two ended.
  EXPECT_EQ(finDocs, 2);
  // Without the debit of 510 the type holds credits alone: 62.50 for the first line, so the last
  // takes -62.50 to bring the dollars to zero. The pesos stay as stored.
  EXPECT_EQ(Bytes(kNomina), QByteArray("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n"
                                       "00.00.000,250,04/2021,NOMINA,250.00,62.50,0,C,ND\r\n"
                                       "*ASIENTO*\r\n0000000002,71,2021-05-31,A\r\n"
                                       "00.00.000,250,05/2021,NOMINA,10.00,-62.50,0,C,ND\r\n"));
  EXPECT_EQ(dtm_->Corrida().Resultado, QStringLiteral("con_errores"));
  ASSERT_EQ(dtm_->Corrida().Errores.size(), 1u);
  EXPECT_EQ(dtm_->Corrida().Errores[0].Causa, QStringLiteral("no"));
  EXPECT_TRUE(generator::VerificarCarpeta(out_).isEmpty());
}

TEST_F(GenerationRunDb, RuleQueriesThatFailAreRecordedPerMovement) {
  WorkedExample();
  // The connection still works and just the rule query fails, so each movement gets its own error
  // and the run finishes, unlike after a lost server.
  db_->Exec(QStringLiteral("DROP TABLE NM_NCMCO"));
  dtm_->IniciarProceso();
  EXPECT_TRUE(dtm_->HuboError());
  const QStringList errors = Errors();
  ASSERT_EQ(errors.size(), 2);
  for (const QString& e : errors) EXPECT_TRUE(e.startsWith(QStringLiteral("<b>Tipo: N:</b>  ")));
  // The entry header is written before the rules are asked for, so it remains without detail
  // lines.
  EXPECT_EQ(Bytes(kNomina), QByteArray("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n"));
}

TEST_F(GenerationRunDb, StoppingEndsTheLoopsAtTheirNextTest) {
  Cuenta(1, 1, "1", "'N'", "'N'");
  Mov(1, 1, "A", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "A", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D");
  int final = 0;
  dtm_->OnFinalProceso = [&](QObject*) { ++final; };
  // Stops after the first finished movement, with another of type A and the whole of type N still
  // to come.
  dtm_->OnFinalDocumento = [&](QObject*) { dtm_->SetContinuarProceso(false); };
  OldSet();
  const auto before = Snapshot();
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->ContinuarProceso());
  // Stopping still fires the end event.
  EXPECT_EQ(final, 1);
  // A stopped run changes no file, and says so.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(dtm_->Salida(), TDtmNmDelvo::TSalida::Abortada);
  EXPECT_EQ(dtm_->ResumenSalida(), QStringList{QStringLiteral("No se cambió ningún archivo.")});
  EXPECT_FALSE(dtm_->CDSNmNCMov().Active());
}

TEST_F(GenerationRunDb, TheRestrictionAndItsValuesReachTheTypeQuery) {
  Cuenta(1, 1, "1", "'N'", "'N'");
  Cuenta(1, 1, "2", "'N'", "'N'");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D");
  Mov(1, 1, "P", "2021-04-30 00:00:00", "2", 4, "D");
  SClientDataSet& q = dtm_->QryNmNCMov();
  QStringList sql(q.SQL().Items().begin(), q.SQL().Items().end());
  // Index 5 puts the condition after the fifth line of the module's default statement, so this
  // depends on how that statement is split into lines.
  sql.insert(5, QStringLiteral("  AND COD_CUEN = :PQBE_1"));
  q.SetSQL(sql);
  // Must follow SetSQL, because the parameter is named in the new text.
  q.Params().ParamByName(QStringLiteral("PQBE_1")).SetAsString(QStringLiteral("2"));
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError());
  // The value 2 selects just the P movement. If the restriction were lost when the types are read,
  // the N file would appear as well.
  EXPECT_EQ(dtm_->TotalDocumentos(), 1);
  EXPECT_EQ(Files(), QStringList{kProvisiones});
}

TEST_F(GenerationRunDb, AccountRulesAndTheRelationLookUp) {
  Cuenta(1, 1, "10", "'S'", "'s'");  // lower-case: no third party
  Cuenta(1, 1, "11", "NULL", "'S'");
  Cuenta(1, 2, "10", "'S'", "'S'");
  Relacion(1, 1, 5, "R-1-5");
  // Taken as a base because earlier work on this connection may already have prepared statements.
  const std::int64_t prepared = cnx_.AppServer().Database().PrepareCount();
  EXPECT_TRUE(dtm_->ManejaCentroDeCosto(1, 1, QStringLiteral("10")));
  EXPECT_FALSE(dtm_->ManejaTercero(1, 1, QStringLiteral("10")));
  EXPECT_FALSE(dtm_->ManejaCentroDeCosto(1, 1, QStringLiteral("11")));
  EXPECT_TRUE(dtm_->ManejaTercero(1, 1, QStringLiteral("11")));
  EXPECT_FALSE(dtm_->ManejaCentroDeCosto(1, 1, QStringLiteral("12")));   // no row
  EXPECT_FALSE(dtm_->ManejaCentroDeCosto(1, 1, QStringLiteral("10 ")));  // compared unchanged
  EXPECT_TRUE(dtm_->ManejaTercero(1, 2, QStringLiteral("10")));
  // Seven calls but five questions: both flags of an account come from one row, so the second call
  // for 10 and for 11 in company 1 is answered from memory. The missing 12, the "10 " with a blank
  // and the 10 of the other cont. key count separately.
  EXPECT_EQ(dtm_->PreguntasReglas(), 5);
  // One statement, prepared once and run again with its three values.
  EXPECT_LE(cnx_.AppServer().Database().PrepareCount() - prepared, 1);

  // A relation row added after the first look-up is not seen by this module.
  Mov(1, 1, "N", "2021-04-30 00:00:00", "10", 4, "D", "7", "5");
  // Centre 6 has no relation row yet, so the first field of its line stays empty instead of
  // becoming 00.00.000.
  Mov(1, 1, "N", "2021-04-30 00:00:00", "10", 4, "C", "7", "6");
  dtm_->IniciarProceso();
  Relacion(1, 1, 6, "R-1-6");
  dtm_->IniciarProceso();
  // The second run still leaves the field of centre 6 empty, because the relation table was loaded
  // during the first. Third party 7 is not printed, as the account's flag is a lower-case s.
  EXPECT_EQ(Bytes(kNomina), QByteArray("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n"
                                       "R-1-5,10,04/2021,NOMINA,4.00,1.00,0,D,ND\r\n"
                                       ",10,04/2021,NOMINA,4.00,1.00,0,C,ND\r\n"));
}

TEST_F(GenerationRunDb, ThePreviewNamesCostCentresOfTheHostsCompany) {
  db_->Exec(QStringLiteral(
      "INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) VALUES (1, 3, 'Ventas')"));
  // The same centre number under another company: this name must not appear in the preview.
  db_->Exec(
      QStringLiteral("INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS) VALUES (2, 3, 'Otra')"));
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "NULL", "3");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "NULL", "NULL");
  // Centre 9 has no name row, so its look-up must come back empty rather than fail.
  Mov(1, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "NULL", "9");
  Mov(2, 1, "N", "2021-04-30 00:00:00", "1", 4, "D", "NULL", "3");
  // The names are looked up with the host's company number, kept in the application tag, not with
  // the company of the row.
  host::Application().SetTag(1);
  SClientDataSet& q = dtm_->QryNmNCMov();
  // Fixes the order the names are compared in: company 1 with null, 3 and 9, then company 2 with
  // 3.
  q.SetIndexFieldNames(QStringLiteral("COD_EMPR;COD_CCOS"));
  q.Open();
  QStringList nombres;
  for (q.First(); !q.Eof(); q.Next())
    nombres << q.FieldByName(QStringLiteral("DtfNmbCCosto")).AsString();
  // Null cost centre first; company 2's row still shows company 1's name.
  EXPECT_EQ(nombres, (QStringList{QString(), QStringLiteral("Ventas"), QString(),
                                  QStringLiteral("Ventas")}));
  EXPECT_EQ(q.FieldByName(QStringLiteral("FEC_PROC")).DisplayLabel(),
            QStringLiteral("Fecha de Proceso"));
  q.Close();
}

TEST_F(GenerationRunDb, LocaleAndCodePageOfTheFile) {
  Cuenta(1, 1, "Cañón", "'N'", "'S'");
  // 1234.50 / 4 = 308.625 is written as 308.63; the credit, as last line of the type, takes the
  // same 308.63 and balances it.
  Mov(1, 1, "N", "2021-04-30 00:00:00", "Cañón", 1234.5, "D", "900", "NULL");
  Mov(1, 1, "N", "2021-04-30 00:00:00", "Cañón", 1234.5, "C", "900", "NULL");
  // A comma for decimals and a dot between date parts: the amounts keep their point, the
  // period takes the locale's separator, the header date its hyphens.
  auto de = rtl::FormatSettings::ForLocale(QStringLiteral("de_DE"));
  // Stops the test if the locale data lacks these separators, since the run would then prove
  // nothing about them.
  ASSERT_EQ(de.DecimalSeparator, QLatin1Char(','));
  ASSERT_EQ(de.DateSeparator, QLatin1Char('.'));
  rtl::SetCurrentFormatSettings(de);
  dtm_->IniciarProceso();
  EXPECT_FALSE(dtm_->HuboError());
  // The accented letters take one byte each, F1 and F3, where UTF-8 would need two. As the account
  // uses third parties, the line ends with an empty field and 900 instead of ND.
  EXPECT_EQ(Bytes(kNomina),
            QByteArray("*ASIENTO*\r\n0000000001,71,2021-04-30,A\r\n"
                       "00.00.000,Ca\xF1\xF3n,04.2021,NOMINA,1234.50,308.63,0,D,,900\r\n"
                       "00.00.000,Ca\xF1\xF3n,04.2021,NOMINA,1234.50,308.63,0,C,,900\r\n"));
}

}  // namespace
