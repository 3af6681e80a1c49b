// The local table files: each file of Dados is the saved result of one fixed query on the main
// connection. A regeneration writes every file of the set under a temporary name first and renames
// them only when all were written, so that a failure keeps the previous files whole.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/TableFiles.h"

namespace foundation {

class TdmBin {
 public:
  TdmBin();
  ~TdmBin();
  TdmBin(const TdmBin&) = delete;
  TdmBin& operator=(const TdmBin&) = delete;

  // One local table: its query, provider, client dataset and file name in Dados.
  struct Tabela {
    platform::data::TSQLQuery qr;
    platform::data::TDataSetProvider dsp{qr};
    platform::data::TClientDataSet cds;
    std::string arquivo;
  };

  // The 11 main files, in the order they are written.
  Tabela Situ, Loja, Cplo, Func, Pres, Usua, Juro, Plan, Form, Term, Banc;
  // The 10 auxiliary files.
  Tabela Icms, Cofi, Ipis, Piss, Muni, Natu, Soft, Tcim, Timp, Maqu;

  platform::data::TClientDataSet& cdsSitu = Situ.cds;
  platform::data::TClientDataSet& cdsLoja = Loja.cds;
  platform::data::TClientDataSet& cdsCplo = Cplo.cds;
  platform::data::TClientDataSet& cdsFunc = Func.cds;
  platform::data::TClientDataSet& cdsPres = Pres.cds;
  platform::data::TClientDataSet& cdsUsua = Usua.cds;
  platform::data::TClientDataSet& cdsJuro = Juro.cds;
  platform::data::TClientDataSet& cdsPlan = Plan.cds;
  platform::data::TClientDataSet& cdsForm = Form.cds;
  platform::data::TClientDataSet& cdsTerm = Term.cds;
  platform::data::TClientDataSet& cdsBanc = Banc.cds;
  platform::data::TClientDataSet& cdsIcms = Icms.cds;
  platform::data::TClientDataSet& cdsCofi = Cofi.cds;
  platform::data::TClientDataSet& cdsIpis = Ipis.cds;
  platform::data::TClientDataSet& cdsPiss = Piss.cds;
  platform::data::TClientDataSet& cdsMuni = Muni.cds;
  platform::data::TClientDataSet& cdsNatu = Natu.cds;
  platform::data::TClientDataSet& cdsSoft = Soft.cds;
  platform::data::TClientDataSet& cdsTcim = Tcim.cds;
  platform::data::TClientDataSet& cdsTimp = Timp.cds;
  platform::data::TClientDataSet& cdsMaqu = Maqu.cds;

  std::vector<Tabela*> Principais();
  std::vector<Tabela*> Auxiliares();

  // Writes the tables' files into pastaBase + "Dados\" (the Windows form of sPastaBase). antes runs
  // before each table is read; depois after it. Any failure (a query, a file)
  // raises and leaves every file of the set as it was. Usuarios.cds, whose date tells whether the files
  // are from today, is replaced last.
  void GeraArquivos(const std::vector<Tabela*>& tabelas, const std::string& pastaBase,
                    const std::function<void(const Tabela& tabela)>& antes = {},
                    const std::function<void()>& depois = {});
  void GeraArquivos(const std::vector<Tabela*>& tabelas, const std::string& pastaBase,
                    platform::data::TFileOps& ops, const std::function<void(const Tabela& tabela)>& antes = {},
                    const std::function<void()>& depois = {});

  // Full path of a table's file below pastaBase.
  static std::string Caminho(const Tabela& tabela, const std::string& pastaBase);
  // The tables of the list whose file is not there, in the list's order.
  static std::vector<Tabela*> Ausentes(const std::vector<Tabela*>& tabelas, const std::string& pastaBase);
};

extern TdmBin* dmBin;

}  // namespace foundation
