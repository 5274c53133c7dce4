#pragma once

#include <cstdint>
#include <memory>

class SClientDataSet;
class SDCOMConnection;

namespace host {

// The non-visual part of the base process form: the connection to the remote data server
// DCOMCnction, the company look-up CdsGnEmpre (COD_EMPR, NOM_EMPR), the companies for
// report headers QryGnEmpre (NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO, keyed by COD_EMPR)
// and the general-purpose query QryGeneral whose statement the plug-in replaces. The form
// holds it; the generator reaches the server through it; a front without windows creates
// it alone.
class TFormaProcesosDatos {
 public:
  TFormaProcesosDatos();
  ~TFormaProcesosDatos();
  TFormaProcesosDatos(const TFormaProcesosDatos&) = delete;
  TFormaProcesosDatos& operator=(const TFormaProcesosDatos&) = delete;

  SDCOMConnection& DCOMCnction() { return *DCOMCnction_; }
  SClientDataSet& CdsGnEmpre() { return *CdsGnEmpre_; }
  SClientDataSet& QryGnEmpre() { return *QryGnEmpre_; }
  SClientDataSet& QryGeneral() { return *QryGeneral_; }

  // Connects (from the session globals unless the connection was given its database) and
  // opens both company datasets. Raises rtl::EDatabaseError when the server cannot be
  // reached, and when the session names an SQLite file that does not exist.
  void Abrir();
  // The report headers' dataset on the company's row (opened first when needed); a
  // company that is not there leaves it on its first row.
  SClientDataSet& EmpresaReporte(std::int16_t empresa);

 private:
  std::unique_ptr<SDCOMConnection> DCOMCnction_;
  std::unique_ptr<SClientDataSet> CdsGnEmpre_;
  std::unique_ptr<SClientDataSet> QryGnEmpre_;
  std::unique_ptr<SClientDataSet> QryGeneral_;
};

}  // namespace host
