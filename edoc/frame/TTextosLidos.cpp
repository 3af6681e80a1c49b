// The leaves of a read document, by their place.
#include "edoc/frame/TTextosLidos.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace edoc::frame {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "ds:Signature" gives "Signature"; a name without a colon comes back whole.
std::string_view SemPrefixo(std::string_view nome) {
  const std::size_t p = nome.find(':');
  return p == npos ? nome : nome.substr(p + 1);
}

// One open element on the stack. The names in contagem are views into texto_, which stays
// unchanged while the index is built.
struct Quadro {
  std::string lugar;
  std::vector<std::pair<std::string_view, int>> contagem;
  std::size_t conteudo = 0;  // just after the start tag
  bool temFilho = false;
};

}  // namespace

std::shared_ptr<const TTextosLidos> TTextosLidos::Ler(std::string_view xml, std::string_view raiz) {
  auto r = std::make_shared<TTextosLidos>();
  r->raiz_ = std::string(raiz);
  r->texto_ = std::string(xml);
  return r;
}

// Goes through the text once with a stack of open elements and fills folhas_ and grupos_. Every
// failure empties both, so a broken document never leaves a partial index.
void TTextosLidos::Indexar() const {
  auto falhou = [this] {
    folhas_.clear();
    grupos_.clear();
  };
  const std::string_view xml = texto_;
  const std::string_view raiz = raiz_;
  TTextosLidos* r = const_cast<TTextosLidos*>(this);
  std::vector<Quadro> pilha;
  std::size_t i = 0;
  while ((i = xml.find('<', i)) != npos) {
    if (xml.compare(i, 4, "<!--") == 0) {
      const std::size_t f = xml.find("-->", i + 4);
      if (f == npos) return falhou();
      i = f + 3;
      continue;
    }
    if (xml.compare(i, 9, "<![CDATA[") == 0) {
      // Skipped as a block, since a "<" inside the section is not a tag. The section still ends up
      // in its leaf's text, which is cut from the source unchanged.
      const std::size_t f = xml.find("]]>", i + 9);
      if (f == npos) return falhou();
      i = f + 3;
      continue;
    }
    if (i + 1 < xml.size() && (xml[i + 1] == '?' || xml[i + 1] == '!')) {
      const std::size_t f = xml.find('>', i);
      if (f == npos) return falhou();
      i = f + 1;
      continue;
    }
    if (i + 1 < xml.size() && xml[i + 1] == '/') {
      const std::size_t f = xml.find('>', i);
      if (f == npos) return falhou();
      if (!pilha.empty()) {
        Quadro q = std::move(pilha.back());
        pilha.pop_back();
        // An element with children is a group, and so is the root even without any. With one det
        // holding one cProd, "det[1]" becomes a group and "det[1]/cProd[1]" a leaf.
        if (q.temFilho || pilha.empty())
          r->grupos_.insert(q.lugar);
        else
          r->folhas_[q.lugar] = Folha{std::string(xml.substr(q.conteudo, i - q.conteudo)), false};
        // The root has closed; whatever follows it is not looked at.
        if (pilha.empty()) return;
      }
      i = f + 1;
      continue;
    }
    // A start tag: its name, then attributes up to the ">" outside quotes.
    std::size_t p = i + 1;
    while (p < xml.size() && !Branco(xml[p]) && xml[p] != '>' && xml[p] != '/') ++p;
    const std::string_view nome = SemPrefixo(xml.substr(i + 1, p - i - 1));
    char aspas = 0;
    // A ">" inside an attribute value must not end the tag, so the scan remembers which quote is
    // open.
    while (p < xml.size() && (aspas || xml[p] != '>')) {
      if (aspas) {
        if (xml[p] == aspas) aspas = 0;
      } else if (xml[p] == '"' || xml[p] == '\'') {
        aspas = xml[p];
      }
      ++p;
    }
    if (p >= xml.size()) return falhou();
    const bool resumida = xml[p - 1] == '/';
    i = p + 1;
    if (pilha.empty()) {
      // Elements outside the root are passed over without being stacked, so wrappers around it
      // never show up in a place.
      if (nome != raiz) continue;
      if (resumida) {
        r->grupos_.insert("");
        return;
      }
      pilha.push_back(Quadro{"", {}, i, false});
      continue;
    }
    // The push_back below may move the frames, so this reference must not be used after it.
    Quadro& pai = pilha.back();
    pai.temFilho = true;
    // Numbers run per name: in det, total, det the second det gets 2 and total gets 1.
    int n = 1;
    auto it = std::find_if(pai.contagem.begin(), pai.contagem.end(), [&](const auto& c) { return c.first == nome; });
    if (it == pai.contagem.end())
      pai.contagem.emplace_back(nome, 1);
    else
      n = ++it->second;
    std::string lugar;
    // The 6 covers "/", "[", "]" and three digits; a larger number just lets the string grow.
    lugar.reserve(pai.lugar.size() + nome.size() + 6);
    lugar = pai.lugar;
    if (!lugar.empty()) lugar += '/';
    lugar += nome;
    lugar += '[';
    lugar += std::to_string(n);
    lugar += ']';
    if (resumida) {
      r->folhas_[lugar] = Folha{std::string(), true};
      continue;
    }
    pilha.push_back(Quadro{std::move(lugar), {}, i, false});
  }
  // The text ended with elements still open, so what was collected is dropped.
  if (!pilha.empty()) falhou();
}

const TTextosLidos::Folha* TTextosLidos::Achar(std::string_view lugar) const {
  // Objects are shared as const, so threads may ask at once: the first builds the index and the
  // others wait. Nothing changes it afterwards, so the returned pointer holds as long as the
  // object does.
  std::call_once(indexado_, [this] { Indexar(); });
  const auto it = folhas_.find(std::string(lugar));
  return it == folhas_.end() ? nullptr : &it->second;
}

bool TTextosLidos::TemGrupo(std::string_view lugar) const {
  std::call_once(indexado_, [this] { Indexar(); });
  return grupos_.count(std::string(lugar)) > 0;
}

}  // namespace edoc::frame
