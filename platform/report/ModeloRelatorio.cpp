// Templates read with Qt's stream reader (line numbers for the errors), turned into a banded report
// whose before-print handlers fill the texts and pictures from the bound datasets.
#include "platform/report/ModeloRelatorio.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "platform/data/DataSet.h"
#include "platform/report/QtRelatorio.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatBR.h"
#include "platform/rtl/SysUtils.h"

namespace platform::report {

namespace rtl = platform::rtl;

// What the reader has gathered from one template, kept apart from the live report until the whole
// text has been accepted. Instalar then moves it in, so a template that fails to load leaves the
// installed one untouched.
struct TModeloRelatorio::TModelo {
  std::unique_ptr<TRelatorio> relatorio = std::make_unique<TRelatorio>();
  std::map<std::string, TControle*> objetos;
  // Holds unnamed controls too, which objetos leaves out; Instalar goes through this list to
  // attach the before-print handler.
  std::vector<TControle*> todos;
  std::vector<TBanda*> bandas;
  // Only controls with a condition, a text, a picture or a parent band get an entry while reading;
  // AntesDeImprimir prints a control without one just as it stands.
  std::map<const TControle*, TObjeto> info;
  // Doubles as the list of declared variables: Referencia refuses a name that is not a key here.
  std::map<std::string, std::string> padroes;
  // Each data band's group with the dataset name as written, empty when the band has none. The
  // handler is attached in Instalar, because it needs the finished object.
  std::vector<std::pair<TGrupoDetalhe*, std::string>> grupos;
};

namespace {

// The form names take as map keys. Storing and looking up must both go through it, or names would
// stop matching regardless of case.
std::string Maiusculas(std::string_view s) { return rtl::UpperCase(s); }

std::string U8(const QString& s) { return s.toStdString(); }

// Reads one template; every error names the line it was found on.
class TLeitorModelo {
 public:
  explicit TLeitorModelo(const QByteArray& texto) : xml_(texto) {}

  // Works once per reader, since the result is moved out at the end. This loop handles the top
  // level only; Relatorio consumes all that lies inside the root element.
  std::unique_ptr<TModeloRelatorio::TModelo> Ler() {
    m_ = std::make_unique<TModeloRelatorio::TModelo>();
    bool raiz = false;
    while (!xml_.atEnd()) {
      const auto t = xml_.readNext();
      if (t == QXmlStreamReader::DTD) Erro("declarações de documento não são aceitas");
      if (t == QXmlStreamReader::StartElement) {
        if (raiz) Erro("mais de um elemento raiz");
        if (xml_.name() != u"relatorio") Erro("o elemento raiz deve ser <relatorio>");
        raiz = true;
        Atributos({});
        Relatorio();
      }
    }
    // Inside the nested loops a syntax error looks just like the end of the children, because
    // readNextStartElement returns false for both. It is told apart here.
    if (xml_.hasError()) Erro(U8(xml_.errorString()));
    if (!raiz) Erro("nenhum elemento <relatorio>");
    return std::move(m_);
  }

 private:
  [[noreturn]] void Erro(const std::string& msg) const {
    // The line is where the reader stands when the check fails, so a bad reference in a memo's
    // text is reported at the memo's closing tag.
    throw rtl::Exception("Modelo de relatório inválido (linha " + std::to_string(xml_.lineNumber()) + "): " + msg);
  }

  // The element's attributes, refusing any not in the list.
  void Atributos(const std::set<std::string>& aceitos) {
    // Holds one element at a time: an element's attributes must all be read before Atributos runs
    // for a child or a sibling.
    atributos_.clear();
    for (const QXmlStreamAttribute& a : xml_.attributes()) {
      const std::string nome = U8(a.name().toString());
      if (!aceitos.count(nome)) Erro("atributo \"" + nome + "\" desconhecido em <" + U8(xml_.name().toString()) + ">");
      atributos_[nome] = U8(a.value().toString());
    }
  }
  bool Tem(const std::string& nome) const { return atributos_.count(nome) > 0; }
  std::string Texto(const std::string& nome, const std::string& padrao = "") const {
    const auto it = atributos_.find(nome);
    return it == atributos_.end() ? padrao : it->second;
  }
  // Measures use a decimal point whatever the machine's locale, and must lie from 0 to 100000. A
  // missing attribute gives the default, but one that is present and unreadable is an error.
  double Numero(const std::string& nome, double padrao) const {
    if (!Tem(nome)) return padrao;
    double v = 0;
    if (!rtl::TryStrToFloat(Texto(nome), v, rtl::TFormatSettings::Invariant()) || !std::isfinite(v) || v < 0 ||
        v > 100000)
      Erro("valor \"" + Texto(nome) + "\" de \"" + nome + "\" não é uma medida");
    return v;
  }
  // Both the attribute and the default are in millimetres; each measure is rounded to a whole
  // pixel on its own.
  int Pixels(const std::string& nome, double padrao = 0) const {
    return static_cast<int>(std::lround(Numero(nome, padrao) * kPixelsPorMilimetro));
  }
  bool Sim(const std::string& nome, bool padrao) const {
    if (!Tem(nome)) return padrao;
    const std::string v = Texto(nome);
    if (v == "sim") return true;
    if (v == "nao") return false;
    Erro("valor \"" + v + "\" de \"" + nome + "\" deve ser \"sim\" ou \"nao\"");
  }

  // Splits "Conjunto.Campo#formato" or a plain variable name: "Itens.Valor#moeda" gives conjunto
  // "Itens", campo "Valor", formato "moeda". A variable must be declared above its first use, as
  // the template is read in order. Datasets and fields are not checked until a value is needed.
  TModeloRelatorio::TReferencia Referencia(const std::string& texto, bool comFormato) const {
    TModeloRelatorio::TReferencia r;
    std::string nome = texto;
    const auto cerquilha = nome.find('#');
    if (cerquilha != std::string::npos) {
      if (!comFormato) Erro("formato não cabe em \"" + texto + "\"");
      r.formato = nome.substr(cerquilha + 1);
      nome.resize(cerquilha);
      // Valor relies on this list: it turns the second character of "n0" to "n4" into a number of
      // decimals without checking it again.
      static const std::set<std::string> formatos{"moeda", "n0", "n1", "n2", "n3", "n4", "data", "hora", "datahora"};
      if (!formatos.count(r.formato)) Erro("formato \"" + r.formato + "\" desconhecido");
    }
    // Cuts at the first dot, so in "A.B.C" the field part would be "B.C", which valido refuses
    // because of its dot.
    const auto ponto = nome.find('.');
    // The cast to unsigned char is needed because isalnum is undefined for negative values, which
    // bytes of accented UTF-8 letters can be.
    auto valido = [](const std::string& s) {
      if (s.empty()) return false;
      for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
      return true;
    };
    if (ponto == std::string::npos) {
      if (!valido(nome)) Erro("referência \"" + texto + "\" inválida");
      if (!m_->padroes.count(Maiusculas(nome))) Erro("variável \"" + nome + "\" não declarada");
      r.campo = nome;
      return r;
    }
    r.conjunto = nome.substr(0, ponto);
    r.campo = nome.substr(ponto + 1);
    if (!valido(r.conjunto) || !valido(r.campo)) Erro("referência \"" + texto + "\" inválida");
    return r;
  }

  // Cuts a text into literals and references, with "[[" standing for one bracket. "Total:
  // [Itens.Valor] [[x]" becomes the literal "Total: ", the reference, and the literal " [x]"; a
  // "]" outside a reference is ordinary text.
  std::vector<TModeloRelatorio::TParte> Partes(const std::string& texto) const {
    std::vector<TModeloRelatorio::TParte> partes;
    std::string literal;
    for (std::size_t i = 0; i < texto.size(); ++i) {
      if (texto[i] != '[') {
        literal += texto[i];
        continue;
      }
      if (i + 1 < texto.size() && texto[i + 1] == '[') {
        literal += '[';
        ++i;
        continue;
      }
      const auto fim = texto.find(']', i);
      if (fim == std::string::npos) Erro("\"[\" sem \"]\" no texto");
      if (!literal.empty()) partes.push_back({std::move(literal), false, {}});
      // A moved-from string has no guaranteed content, so it is emptied before the next literal is
      // gathered.
      literal.clear();
      partes.push_back({"", true, Referencia(texto.substr(i + 1, fim - i - 1), true)});
      // Stops on the "]"; the loop's own step then passes it.
      i = fim;
    }
    if (!literal.empty()) partes.push_back({std::move(literal), false, {}});
    return partes;
  }

  // Bands and objects share one set of names, compared without case. An unnamed object is allowed,
  // but Procurar can't find it.
  void Registrar(TControle* c) {
    const std::string nome = Maiusculas(c->Nome());
    if (nome.empty()) return;
    if (!m_->objetos.emplace(nome, c).second) Erro("nome \"" + c->Nome() + "\" repetido");
  }

  // Place, visibility and condition, common to every object.
  void Comum(TControle& c) {
    c.Left = Pixels("esquerda");
    c.Top = Pixels("topo");
    c.Width = Pixels("largura");
    c.Height = Pixels("altura");
    c.Visible = Sim("visivel", true);
    if (Tem("visivelSe")) {
      auto& info = m_->info[&c];
      info.temCondicao = true;
      // A condition is tested and never printed, so a format is refused here.
      info.condicao = Referencia(Texto("visivelSe"), false);
    }
    Registrar(&c);
    m_->todos.push_back(&c);
  }

  void Relatorio() {
    bool pagina = false;
    TRelatorio& r = *m_->relatorio;
    // The key is also in objetos, as Comum registers each band, so Banda can fetch the parent
    // control with at().
    std::map<std::string, std::pair<TSecao*, TTipoBanda>> bandas;  // upper-case name -> where children go
    while (xml_.readNextStartElement()) {
      const auto nome = xml_.name();
      if (nome == u"variavel") {
        Atributos({"nome", "valor"});
        const std::string v = Texto("nome");
        if (v.empty()) Erro("variável sem nome");
        try {
          // ValorExpressao knows nothing of lines, so its exception is caught and raised again
          // through Erro. A variable declared twice keeps the last value; one without "valor"
          // starts as empty text.
          m_->padroes[Maiusculas(v)] = TModeloRelatorio::ValorExpressao(Texto("valor", "''"));
        } catch (const rtl::Exception& e) {
          Erro(e.Message());
        }
        // Moves on to the closing tag; otherwise the next readNextStartElement would step into
        // this element's children instead of its siblings.
        xml_.skipCurrentElement();
      } else if (nome == u"pagina") {
        if (pagina) Erro("mais de um elemento <pagina>");
        pagina = true;
        Atributos({"largura", "altura", "esquerda", "topo", "direita", "base", "continua"});
        r.LarguraPapelMm = Numero("largura", 210);
        r.AlturaPapelMm = Numero("altura", 297);
        r.MargemEsquerda = Numero("esquerda", 10);
        r.MargemSuperior = Numero("topo", 10);
        r.MargemDireita = Numero("direita", 10);
        r.MargemInferior = Numero("base", 10);
        r.AlturaIlimitada = Sim("continua", false);
        // Numero lets zero through, which suits a margin but not a sheet.
        if (r.LarguraPapelMm <= 0 || r.AlturaPapelMm <= 0) Erro("página sem tamanho");
        xml_.skipCurrentElement();
      } else if (nome == u"banda") {
        Banda(bandas);
      } else if (nome == u"script") {
        Erro("scripts não são aceitos em modelos de relatório");
      } else {
        Erro("elemento <" + U8(nome.toString()) + "> desconhecido");
      }
    }
  }

  void Banda(std::map<std::string, std::pair<TSecao*, TTipoBanda>>& bandas) {
    Atributos({"nome", "tipo", "dados", "de", "altura", "esticar", "visivel", "visivelSe"});
    const std::string nome = Texto("nome");
    if (nome.empty()) Erro("banda sem nome");
    const std::string tipo = Texto("tipo");
    static const std::map<std::string, TTipoBanda> tipos{{"titulo", TTipoBanda::btTitulo},
                                                         {"cabecalho", TTipoBanda::btCabecalho},
                                                         {"dados", TTipoBanda::btDetalhe},
                                                         {"sumario", TTipoBanda::btSumario},
                                                         {"rodape", TTipoBanda::btRodape}};
    // Bands go straight into the report unless they are data bands, which get a group of their
    // own, or children, which follow their parent.
    TSecao* secao = m_->relatorio.get();
    TTipoBanda tb{};
    const TControle* bandaPai = nullptr;
    if (tipo == "filha") {
      // The parent must appear earlier in the template. A missing "de" also ends in this error,
      // since no band has an empty name.
      const auto pai = bandas.find(Maiusculas(Texto("de")));
      if (pai == bandas.end()) Erro("banda \"" + Texto("de") + "\" de \"" + nome + "\" não existe antes dela");
      secao = pai->second.first;
      // The child takes its parent's section and type and is stored with them, so a child of a
      // child lands in the same place.
      tb = pai->second.second;
      bandaPai = m_->objetos.at(pai->first);
    } else {
      const auto t = tipos.find(tipo);
      if (t == tipos.end()) Erro("tipo de banda \"" + tipo + "\" desconhecido");
      tb = t->second;
      if (Tem("de")) Erro("só uma banda filha tem \"de\"");
      if (tb == TTipoBanda::btDetalhe) {
        TGrupoDetalhe* g = m_->relatorio->CriarGrupo(nome);
        m_->grupos.emplace_back(g, Texto("dados"));
        secao = g;
      }
    }
    if (Tem("dados") && tipo != "dados") Erro("só uma banda de dados tem \"dados\"");
    TBanda* b = secao->CriarBanda(nome, tb);
    bandas[Maiusculas(nome)] = {secao, tb};
    Comum(*b);
    m_->bandas.push_back(b);
    // This link makes AntesDeImprimir hold the child back until the parent has printed.
    if (bandaPai) m_->info[b].pai = bandaPai;
    b->Left = 0;
    b->Top = 0;
    // A band stretches only when asked, whereas a memo does so by default.
    b->AutoSize = Sim("esticar", false);
    while (xml_.readNextStartElement()) Objeto(*b);
  }

  void Fonte(TControleTexto& t) {
    t.Font.Nome = Texto("fonte", "Arial");
    // Sizes become whole numbers, halves rounding up: 8.5 gives 9.
    t.Font.SetTamanho(static_cast<int>(std::lround(Numero("tamanho", 8))));
    t.Font.Negrito = Sim("negrito", false);
    t.Font.Italico = Sim("italico", false);
    const std::string a = Texto("alinhamento", "esquerda");
    if (a == "esquerda")
      t.Alignment = TAlinhamentoTexto::atEsquerda;
    else if (a == "direita")
      t.Alignment = TAlinhamentoTexto::atDireita;
    else if (a == "centro")
      t.Alignment = TAlinhamentoTexto::atCentro;
    else
      Erro("alinhamento \"" + a + "\" desconhecido");
  }

  void Objeto(TBanda& b) {
    // A view into the reader's own buffer, so it must not be used once the reader has moved on.
    const auto tipo = xml_.name();
    static const std::set<std::string> comuns{"nome", "esquerda", "topo", "largura", "altura", "visivel", "visivelSe"};
    auto com = [&](std::set<std::string> mais) {
      mais.insert(comuns.begin(), comuns.end());
      return mais;
    };
    if (tipo == u"memo") {
      Atributos(com({"fonte", "tamanho", "negrito", "italico", "alinhamento", "quebrar", "esticar"}));
      auto* m = b.Criar<TMemo>(Texto("nome"));
      Comum(*m);
      Fonte(*m);
      m->WordWrap = Sim("quebrar", true);
      // Its width stays; its height follows the text (see AntesDeImprimir).
      m->AutoSize = false;
      const bool esticar = Sim("esticar", true);
      const std::string corpo = U8(xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
      // Stops before a text cut short by a syntax error, or by an element inside the memo, reaches
      // Partes.
      if (xml_.hasError()) Erro(U8(xml_.errorString()));
      // Each line trimmed; blank lines at the start and the end dropped.
      std::vector<std::string> linhas;
      std::size_t i = 0;
      // Running up to and including the size picks up what follows the last line feed. "\n  A\n
      // B\n" gives "", "A", "B", "", and dropping the blank ends leaves "A\nB".
      while (i <= corpo.size()) {
        const auto fim = std::min(corpo.find('\n', i), corpo.size());
        linhas.push_back(rtl::Trim(std::string_view(corpo).substr(i, fim - i)));
        i = fim + 1;
      }
      while (!linhas.empty() && linhas.back().empty()) linhas.pop_back();
      std::size_t primeira = 0;
      while (primeira < linhas.size() && linhas[primeira].empty()) ++primeira;
      std::string texto;
      for (std::size_t k = primeira; k < linhas.size(); ++k) texto += (k > primeira ? "\n" : "") + linhas[k];
      auto& info = m_->info[m];
      info.temTexto = true;
      // Trimming came first, so spaces and breaks inside a field's value are kept when it is
      // filled in.
      info.texto = Partes(texto);
      info.esticar = esticar;
      // Kept apart because printing overwrites Height; it is the least height the memo may shrink
      // back to.
      info.alturaModelo = m->Height;
      // readElementText has already reached the closing tag. Going on to the child check below
      // would read the next sibling and refuse it as a nested element.
      return;
    }
    if (tipo == u"imagem") {
      Atributos(com({"campo", "ajuste", "centralizar"}));
      auto* im = b.Criar<TImagem>(Texto("nome"));
      Comum(*im);
      const std::string ajuste = Texto("ajuste", "proporcional");
      if (ajuste == "proporcional")
        im->Stretch = im->Scaled = true;
      else if (ajuste == "esticar")
        im->Stretch = true;
      else if (ajuste != "nenhum")
        Erro("ajuste \"" + ajuste + "\" desconhecido");
      im->Center = Sim("centralizar", true);
      if (Tem("campo")) {
        auto& info = m_->info[im];
        info.temFigura = true;
        info.figura = Referencia(Texto("campo"), false);
        // A variable holds only text, so a picture can't come from one.
        if (info.figura.conjunto.empty()) Erro("a imagem vem de um campo (Conjunto.Campo)");
      }
    } else if (tipo == u"linha") {
      Atributos(com({"espessura", "estilo"}));
      auto* d = b.Criar<TDesenho>(Texto("nome"));
      Comum(*d);
      // The thickness is used as given, not converted from millimetres, and is at least 1: 0.4
      // rounds to 0 and becomes 1.
      d->Espessura = std::max(1, static_cast<int>(std::lround(Numero("espessura", 1))));
      if (!Tem("altura")) d->Height = d->Espessura;
      const std::string estilo = Texto("estilo", "solido");
      if (estilo == "pontilhado")
        d->Estilo = TEstiloTraco::etPontilhado;
      else if (estilo != "solido")
        Erro("estilo \"" + estilo + "\" desconhecido");
    } else if (tipo == u"script") {
      Erro("scripts não são aceitos em modelos de relatório");
    } else {
      Erro("elemento <" + U8(tipo.toString()) + "> desconhecido em uma banda");
    }
    // Besides refusing children, this takes the reader to the object's closing tag, where the loop
    // in Banda expects it.
    if (xml_.readNextStartElement()) Erro("elemento <" + U8(xml_.name().toString()) + "> dentro de um objeto");
  }

  QXmlStreamReader xml_;
  std::unique_ptr<TModeloRelatorio::TModelo> m_;
  std::map<std::string, std::string> atributos_;
};

rtl::TFormatSettings Brasil() {
  rtl::TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  fs.DateSeparator = '/';
  fs.TimeSeparator = ':';
  return fs;
}

// Line breaks of any kind (CR LF, LF CR, CR, LF) as one line feed.
std::string Quebras(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\r' || c == '\n') {
      r += '\n';
      // Two different break characters in a row count as one break, two equal ones as two: CR LF
      // gives one line feed, LF LF gives two.
      if (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != c) ++i;
    } else {
      r += c;
    }
  }
  return r;
}

}  // namespace

// Accepts a text in single quotes, with a quote inside it doubled, or a number: 'D''água' gives
// D'água. A number comes back as written apart from outer spaces, so 1.50 stays "1.50".
std::string TModeloRelatorio::ValorExpressao(const std::string& expressao) {
  const std::string e = rtl::Trim(expressao);
  if (e.size() >= 2 && e.front() == '\'' && e.back() == '\'') {
    std::string r;
    for (std::size_t i = 1; i + 1 < e.size(); ++i) {
      if (e[i] == '\'') {
        // The second test catches a quote whose partner is really the closing one, as in 'a'',
        // where i is 2 and the size is 4.
        if (e[i + 1] != '\'' || i + 2 >= e.size()) throw rtl::Exception("expressão \"" + expressao + "\" inválida");
        ++i;
      }
      r += e[i];
    }
    return r;
  }
  double v = 0;
  if (!e.empty() && rtl::TryStrToFloat(e, v, rtl::TFormatSettings::Invariant())) return e;
  throw rtl::Exception("expressão \"" + expressao + "\" inválida: só textos entre aspas simples e números");
}

TModeloRelatorio::TModeloRelatorio() = default;
TModeloRelatorio::~TModeloRelatorio() = default;

bool TModeloRelatorio::CarregarArquivo(const std::string& caminho) {
  std::error_code ec;
  // Only a path that is not a regular file gives false; a file that can't be opened or holds an
  // invalid template raises. The error_code form keeps the file system check itself from throwing.
  if (!std::filesystem::is_regular_file(caminho, ec)) return false;
  QFile f(Q(caminho));
  if (!f.open(QIODevice::ReadOnly)) throw rtl::Exception("Não foi possível ler o modelo de relatório " + caminho);
  // FileName changes only after this succeeds, so a failed load keeps the name of the template
  // still installed.
  Instalar(TLeitorModelo(f.readAll()).Ler());
  FileName = caminho;
  return true;
}

void TModeloRelatorio::CarregarTexto(std::string_view texto) {
  Instalar(TLeitorModelo(QByteArray(texto.data(), static_cast<qsizetype>(texto.size()))).Ler());
  FileName.clear();
}

void TModeloRelatorio::Instalar(std::unique_ptr<TModelo> m) {
  for (auto& [grupo, nome] : m->grupos) {
    // The handler outlives m, so it needs its own copy of the name.
    const std::string conjunto = nome;
    if (conjunto.empty()) continue;
    // The dataset is looked up by name on each call, so it may be added after the template is
    // loaded. With 3 records, rec 3 moves to the last one and rec 4 returns false. The handlers
    // hold this object's address, so it must stay where it is.
    grupo->OnDataRecord = [this, conjunto](int rec) {
      data::TDataSet* ds = Conjunto(conjunto);
      if (!ds->Active() || rec > ds->RecordCount()) return false;
      ds->SetRecNo(rec);
      return true;
    };
  }
  auto ligar = [this](TControle& c) {
    c.BeforePrint = [this](TControle& s, bool& imprimir) { AntesDeImprimir(s, imprimir); };
  };
  for (TControle* c : m->todos) ligar(*c);
  // Counts the band's printings; a child band compares this count with the one it last saw.
  for (TBanda* b : m->bandas) b->AfterPrint = [this](TBanda& s) { ++info_[&s].impressoes; };
  // Moving the pointer leaves the report at its address, so the control pointers moved below stay
  // valid. Pointers obtained earlier from Procurar belong to the replaced report and must not be
  // used again.
  relatorio_ = std::move(m->relatorio);
  objetos_ = std::move(m->objetos);
  info_ = std::move(m->info);
  padroes_ = std::move(m->padroes);
  // Values set for the previous template are dropped, so DefinirVariavel must be called after
  // loading. Datasets and pages already prepared are kept.
  variaveis_.clear();
}

void TModeloRelatorio::LimparConjuntos() { conjuntos_.clear(); }

void TModeloRelatorio::AdicionarConjunto(const std::string& nome, data::TDataSet& conjunto) {
  // Only the address is kept: the dataset must live until it is removed or printing is over.
  // Adding the same name again replaces it.
  conjuntos_[Maiusculas(nome)] = &conjunto;
}

void TModeloRelatorio::DefinirVariavel(const std::string& nome, const std::string& expressao) {
  // The value is an expression, not raw text: 'Abril' needs its quotes, and without them
  // ValorExpressao raises.
  variaveis_[Maiusculas(nome)] = ValorExpressao(expressao);
}

// A value set by the program wins over the template's default; a name known to neither gives empty
// text.
std::string TModeloRelatorio::Variavel(const std::string& nome) const {
  const std::string n = Maiusculas(nome);
  if (const auto it = variaveis_.find(n); it != variaveis_.end()) return it->second;
  if (const auto it = padroes_.find(n); it != padroes_.end()) return it->second;
  return "";
}

data::TDataSet* TModeloRelatorio::Conjunto(const std::string& nome) const {
  const auto it = conjuntos_.find(Maiusculas(nome));
  if (it == conjuntos_.end()) throw rtl::Exception("Conjunto de dados \"" + nome + "\" não encontrado no relatório");
  return it->second;
}

// A closed or empty dataset and a null field give empty text, while an unknown dataset raises. An
// unknown field raises too, but only once the dataset has a record.
std::string TModeloRelatorio::Valor(const TReferencia& ref) const {
  if (ref.conjunto.empty()) return Variavel(ref.campo);
  data::TDataSet* ds = Conjunto(ref.conjunto);
  if (!ds->Active() || ds->IsEmpty()) return "";
  data::TField* f = ds->FindField(ref.campo);
  if (!f) throw rtl::Exception("Campo \"" + ref.campo + "\" não encontrado em \"" + ref.conjunto + "\"");
  if (f->IsNull()) return "";
  static const rtl::TFormatSettings fs = Brasil();
  const auto tipo = f->DataType();
  const bool numero = tipo == data::TFieldType::ftSmallint || tipo == data::TFieldType::ftInteger ||
                      tipo == data::TFieldType::ftLargeint || tipo == data::TFieldType::ftFloat ||
                      tipo == data::TFieldType::ftBCD;
  const std::string& fmt = ref.formato;
  if (data::IsDateType(tipo)) {
    const double d = f->AsFloat();
    // A zero date counts as no date and prints blank.
    if (d == 0) return "";
    // Without a format, or with one not meant for dates, both date and time are printed.
    const char* mascara = fmt == "data" ? "dd/mm/yyyy" : fmt == "hora" ? "hh:nn:ss" : "dd/mm/yyyy hh:nn:ss";
    return rtl::FormatDateTime(mascara, d, fs);
  }
  if (numero) {
    const double v = f->AsFloat();
    if (fmt == "moeda") return rtl::FormataRealBR(v, ",0.00");
    // "n2" passes '2' - '0', that is 2 decimals.
    if (fmt.size() == 2 && fmt[0] == 'n') return rtl::FormataRealBR(v, rtl::MascaraCasasDecimais(fmt[1] - '0'));
    return rtl::FloatToStr(v, fs);
  }
  if (tipo == data::TFieldType::ftBoolean) return f->AsBoolean() ? "True" : "False";
  return Quebras(f->AsString());
}

// Decides a visivelSe condition: a boolean by its value, numbers and dates by not being zero,
// texts and variables by being neither blank nor exactly "0". A variable holding "0.00" therefore
// counts as filled.
bool TModeloRelatorio::Preenchido(const TReferencia& ref) const {
  if (!ref.conjunto.empty()) {
    data::TDataSet* ds = Conjunto(ref.conjunto);
    if (!ds->Active() || ds->IsEmpty()) return false;
    data::TField* f = ds->FindField(ref.campo);
    if (!f) throw rtl::Exception("Campo \"" + ref.campo + "\" não encontrado em \"" + ref.conjunto + "\"");
    if (f->IsNull()) return false;
    if (f->DataType() == data::TFieldType::ftBoolean) return f->AsBoolean();
    if (f->DataType() != data::TFieldType::ftString && f->DataType() != data::TFieldType::ftMemo &&
        f->DataType() != data::TFieldType::ftBlob)
      return f->AsFloat() != 0;
  }
  const std::string v = rtl::Trim(Valor(ref));
  return !v.empty() && v != "0";
}

void TModeloRelatorio::AntesDeImprimir(TControle& c, bool& imprimir) {
  // A child band prints only right after its parent did.
  if (const auto it = info_.find(&c); it != info_.end() && it->second.pai) {
    TObjeto& o = it->second;
    // Looking up the parent may add an entry to the map, but a std::map insertion leaves the
    // reference o valid.
    const int impressoes = info_[o.pai].impressoes;
    // After the parent's first printing its count is 1 against 0 seen, so the child goes ahead and
    // notes 1. Asked again before the parent prints anew, it finds 1 against 1 and is held back.
    const bool depoisDoPai = impressoes != o.vistas;
    o.vistas = impressoes;
    if (!depoisDoPai) {
      imprimir = false;
      return;
    }
  }
  // Runs before the visibility test and the filling, so a handler can still change Visible or a
  // variable for this printing. Lines it sets on a template memo are overwritten below.
  if (OnBeforePrint) OnBeforePrint(c);
  if (!c.Visible) {
    imprimir = false;
    return;
  }
  const auto it = info_.find(&c);
  if (it == info_.end()) return;
  const TObjeto& o = it->second;
  if (o.temCondicao && !Preenchido(o.condicao)) {
    imprimir = false;
    return;
  }
  if (o.temTexto) {
    std::string texto;
    for (const TParte& p : o.texto) texto += p.referencia ? Valor(p.ref) : p.literal;
    auto& memo = static_cast<TMemo&>(c);
    memo.Lines = std::move(texto);
    if (o.esticar)
      memo.Height = std::max(o.alturaModelo,
                             static_cast<int>(memo.Linhas(memo.Width).size()) * AlturaLinha(memo.Font));
  }
  if (o.temFigura) {
    auto& imagem = static_cast<TImagem&>(c);
    data::TDataSet* ds = Conjunto(o.figura.conjunto);
    data::TField* f = ds->Active() && !ds->IsEmpty() ? ds->FindField(o.figura.campo) : nullptr;
    if (ds->Active() && !ds->IsEmpty() && !f)
      throw rtl::Exception("Campo \"" + o.figura.campo + "\" não encontrado em \"" + o.figura.conjunto + "\"");
    // Clearing keeps the previous record's picture from being printed again when this one has none
    // or its data can't be loaded.
    if (!f || f->IsNull() || !imagem.Picture.CarregarDados(f->AsString())) imagem.Picture.Limpar();
  }
}

bool TModeloRelatorio::Preparar(bool limpar) {
  if (!relatorio_) return false;
  // Back to the first record, because texts outside a bound data band read whichever record is
  // current.
  for (auto& [nome, ds] : conjuntos_)
    if (ds->Active()) ds->First();
  relatorio_->Titulo = Titulo;
  const bool ok = relatorio_->Preparar();
  // Done even when the preparation failed, so old pages can't pass for the new result. With limpar
  // false the new pages are added after the earlier ones, joining several runs in one output.
  if (limpar) paginas_.clear();
  if (!ok) return false;
  for (const TPagina& p : relatorio_->Paginas()) paginas_.push_back(p);
  // Tells whether this run produced pages, whatever was already in paginas_.
  return !relatorio_->Paginas().empty();
}

// Returns null for an unknown name. The pointer is good only until another template is loaded.
TControle* TModeloRelatorio::Procurar(std::string_view nome) const {
  const auto it = objetos_.find(Maiusculas(nome));
  return it == objetos_.end() ? nullptr : it->second;
}

bool TModeloRelatorio::Visualizar(TOpcoesVisualizacao opcoes) const {
  // The options are a copy, so filling in the title does not touch the caller's.
  if (opcoes.Impressao.Titulo.empty()) opcoes.Impressao.Titulo = Titulo;
  return VisualizarPaginas(paginas_, opcoes);
}

bool TModeloRelatorio::Imprimir(TOpcoesImpressao opcoes) const {
  if (opcoes.Titulo.empty()) opcoes.Titulo = Titulo;
  return ImprimirPaginas(paginas_, opcoes);
}

// Works on the pages gathered by Preparar, as previewing and printing do, so later changes to the
// controls don't show until it runs again.
void TModeloRelatorio::Exportar(const TFiltroRelatorio& filtro) const { filtro.Gravar(paginas_, Titulo); }

}  // namespace platform::report
