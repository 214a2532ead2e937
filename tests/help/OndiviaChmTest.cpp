// The built help file ONDIVIA.chm read through chmlib and through independent readers, and the
// sitemap reader on small fixtures.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "help/ChmArchive.h"
#include "help/ChmSitemap.h"
#include "help/HelpContexts.h"
#include "support/CarpetaTemporal.h"
#include "support/ContenidoDeArchivo.h"
#include "support/Herramientas.h"
#include "support/Proceso.h"

namespace qv::help {
namespace {

namespace fs = std::filesystem;

// TM_BIN_DIR comes from the build, and the help file is expected in that folder.
const std::string kChm = std::string(TM_BIN_DIR) + "/ONDIVIA.chm";

// Walks depth first, appending the locals of every entry and of all its descendants to out without
// clearing it, so contents and index can be collected into one list.
void collectLocals(const std::vector<SitemapEntry>& entries, std::vector<std::string>& out) {
    for (const SitemapEntry& e : entries) {
        out.insert(out.end(), e.locals.begin(), e.locals.end());
        collectLocals(e.children, out);
    }
}

class OndiviaChm : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs if the file cannot be opened.
    void SetUp() override {
        archive = ChmArchive::open(kChm);
        ASSERT_NE(archive, nullptr) << kChm;
    }
    std::unique_ptr<ChmArchive> archive;
};

// Context 2 lies between the two mapped contexts and 99 is beyond them, and both must give nothing
// rather than a nearby topic.
TEST_F(OndiviaChm, ContextMapResolvesTheProgramsContexts) {
    // The compiler writes the build folder in front of the names; the reader strips it.
    EXPECT_EQ(archive->topicForContext(1).value_or("?"), "datos_profesores.htm");
    EXPECT_EQ(archive->topicForContext(3).value_or("?"), "ventana_principal.htm");
    EXPECT_FALSE(archive->topicForContext(2).has_value());
    EXPECT_FALSE(archive->topicForContext(99).has_value());
}

// Comparing as sets ignores order and repeats. The free topicForContext must agree with the
// archive for every context. It goes by file name, so a different folder and a different letter
// case still resolve, while another file name does not.
TEST_F(OndiviaChm, OwnContextTableAgreesWithTheFilesMap) {
    std::vector<std::uint32_t> contexts = archive->contexts();
    EXPECT_EQ(std::set<std::uint32_t>(contexts.begin(), contexts.end()),
              (std::set<std::uint32_t>{1, 3}));
    for (std::uint32_t context : contexts) {
        EXPECT_EQ(topicForContext(kChm, static_cast<int>(context)),
                  archive->topicForContext(context))
            << context;
    }
    EXPECT_FALSE(topicForContext("/otra/AYUDA.chm", 3).has_value());
    EXPECT_EQ(topicForContext("/x/ondivia.CHM", 3).value_or("?"), "ventana_principal.htm");
}

// Every Local in contents and index must name an entry of the archive. Every listed topic must
// also be reachable from one of them.
TEST_F(OndiviaChm, ContentsAndIndexPointAtTopicsOfTheFile) {
    EXPECT_EQ(archive->defaultTopic(), "inicio.htm");
    EXPECT_EQ(helpTextToUtf8(archive->title()), "Ayuda de Quorvane");
    std::optional<std::string> hhc = archive->read(archive->contentsFile());
    std::optional<std::string> hhk = archive->read(archive->indexFile());
    ASSERT_TRUE(hhc && hhk);
    std::vector<SitemapEntry> contents = parseSitemap(*hhc);
    std::vector<SitemapEntry> index = parseSitemap(*hhk);
    ASSERT_GE(contents.size(), 5u);
    EXPECT_EQ(contents[0].name, "Bienvenida a Quorvane");
    bool messages = false;
    for (const SitemapEntry& e : contents) {
        messages = messages || e.name == "Mensajes y qué hacer";
    }
    // The accented name only matches once it has been decoded from Windows-1252.
    EXPECT_TRUE(messages) << "accented names are read back from Windows-1252";
    std::vector<std::string> locals;
    collectLocals(contents, locals);
    collectLocals(index, locals);
    EXPECT_GT(locals.size(), 40u);
    for (const std::string& local : locals) {
        EXPECT_TRUE(archive->contains(local)) << local;
    }
    for (const char* topic :
         {"inicio.htm", "exportar.htm", "importar.htm", "plantillas.htm", "datos_profesores.htm",
          "mensajes.htm", "informe.htm", "archivos.htm", "ventana_principal.htm"}) {
        EXPECT_NE(std::find(locals.begin(), locals.end(), std::string(topic)), locals.end())
            << topic;
    }
}

TEST_F(OndiviaChm, TopicsQuoteTheProgramsMessages) {
    std::optional<std::string> page = archive->read("mensajes.htm");
    ASSERT_TRUE(page);
    // The page is decoded before searching, because several messages carry accented letters.
    std::string text = htmlToUtf8(*page);
    for (const char* message :
         {"No existe archivo", "Proceso finalizado",
          "ATENCIÓN - NIVELCAN.DBF No encontrado - Reinstale QUORVANE",
          "ATENCIÓN - PERIODOS.DBF No encontrado - Importe de nuevo XML de ONDIVIA.",
          "¡Atención! Sigue habiendo algún Profesor sin todos los DATOS.",
          "Este proceso se dentendrá y deberá volver a ejecutar",
          "la Importación, para poder corregir la incidencia", "no es un valor entero válido",
          "No se encuentra el campo", "Unable to write to"}) {
        EXPECT_NE(text.find(message), std::string::npos) << message;
    }
}

// Every finding of the integrity report, as the report box words it, and the CLI's check.
TEST_F(OndiviaChm, ReportTopicQuotesEveryFinding) {
    // Runs of blanks collapse to one space and leading blanks are dropped, so a phrase wrapped
    // across lines in the HTML still matches. For example, "a \n  b" becomes "a b".
    std::optional<std::string> page = archive->read("informe.htm");
    ASSERT_TRUE(page);
    std::string text;
    for (char c : htmlToUtf8(*page)) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank || (!text.empty() && text.back() != ' ')) {
            text += blank ? ' ' : c;
        }
    }
    for (const char* finding :
         {"profesores que comparten abreviatura en PROFT: la importación dará a cada uno las "
          "clases de los otros.",
          "dependencias que comparten código en AULAT: Velkorin no las distingue.",
          "unidades que comparten abreviatura en GRUPOST: Velkorin no las distingue y sus "
          "horarios se mezclan.",
          "materias y actividades que comparten código en ASIGNOMT: Velkorin no las distingue "
          "y sus horarios se mezclan.",
          "claves recortadas al ancho de su campo: la importación devolverá la clave "
          "recortada, que el sistema de gestión no conoce.",
          "materias que no llegan a ASIGT: Velkorin no las planificará.",
          "materias que van a ASIGT con el código de otra: sus clases volverán como de la "
          "otra materia.",
          "cursos que NIVELCAN.DBF no tiene: se escriben con el nivel 'Niv'.",
          "unidades cuyo curso no está en el documento: se escriben sin nivel ni curso.",
          "textos con caracteres que Windows-1252 no tiene: se escriben con '?' en su lugar.",
          "nombres recortados al ancho de su campo: Velkorin los muestra incompletos.",
          "jornadas elegidas sin tramos horarios: el horario no tendrá horas.",
          "tramos horarios que empiezan a la misma hora: Velkorin les da la misma hora.",
          "profesores de SOLUC que PROFT no tiene: sus clases no pasan al resultado.",
          "filas de SOLUC sin día, con DIA 0: no pasan al resultado.",
          "profesores que comparten abreviatura en PROFT: el resultado da a cada uno las "
          "clases de todos.",
          "profesores con actividades incompletas en el resultado: el sistema de gestión las "
          "recibirá con datos vacíos.",
          "quorvane-cli comprobar ARCHIVO.xml"}) {
        EXPECT_NE(text.find(finding), std::string::npos) << finding;
    }
}

// The test is skipped with a note when chmls is not on the PATH. Each name is searched together
// with its line feed, so it cannot match only the start of a longer name.
TEST(OndiviaChmReaders, ChmlsListsEveryTopic) {
    if (!prueba::enElPath("chmls")) {
        return prueba::faltaHerramienta("chmls (libchm-bin)");
    }
    std::string listing = prueba::ejecutar({.argumentos = {"chmls", "-n", "list", kChm}}).salida;
    for (const char* topic :
         {"/inicio.htm", "/ventana_principal.htm", "/exportar.htm", "/plantillas.htm",
          "/importar.htm", "/datos_profesores.htm", "/mensajes.htm", "/informe.htm",
          "/archivos.htm", "/integrado.htm", "/estilo.css", "/ondivia.hhc", "/ondivia.hhk", "/#IVB",
          "/#STRINGS"}) {
        EXPECT_NE(listing.find(std::string(topic) + "\n"), std::string::npos) << topic;
    }
}

// The extractor writes files independently of ChmArchive, and read must give the same bytes. The
// check that the file is not empty stops two empty results from passing as equal.
TEST(OndiviaChmReaders, ExtractChmLibGivesTheSameTopics) {
    if (!prueba::enElPath("extract_chmLib")) {
        return prueba::faltaHerramienta("extract_chmLib (libchm-bin)");
    }
    prueba::CarpetaTemporal temporal;
    const fs::path out = temporal / "extraido";
    ASSERT_EQ(prueba::ejecutar({.argumentos = {"extract_chmLib", kChm, out.string()}}).estado, 0);
    auto archive = ChmArchive::open(kChm);
    ASSERT_NE(archive, nullptr);
    for (const char* topic : {"inicio.htm", "ventana_principal.htm", "datos_profesores.htm",
                              "mensajes.htm", "estilo.css"}) {
        const std::string extracted = prueba::leerArchivo(out / topic);
        EXPECT_FALSE(extracted.empty()) << topic;
        EXPECT_EQ(archive->read(topic).value_or(""), extracted) << topic;
    }
}

// Both a path that does not exist and a file that is not compiled help give nullptr, not an
// exception.
TEST(ChmArchiveOpen, NotACompiledHelpFile) {
    EXPECT_EQ(ChmArchive::open("/nonexistent/ONDIVIA.chm"), nullptr);
    prueba::CarpetaTemporal temporal;
    const fs::path bogus = temporal / "bogus.chm";
    prueba::escribirArchivo(bogus, "not a help file");
    EXPECT_EQ(ChmArchive::open(bogus.string()), nullptr);
}

// The fixture mixes upper and lower case tags, single quotes, unquoted values, &amp;, two Local
// params (one with a fragment), a commented-out entry, a site-properties object and a Latin-1
// byte. Only the two sitemap objects at the top become entries, and the locals keep their order.
TEST(Sitemap, ReadsNestingNamesAndTopics) {
    const char* text =
        "<HTML><BODY><OBJECT type=\"text/site properties\"><param name=\"ImageType\" "
        "value=\"Folder\"></OBJECT>\n"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Uno &amp; dos\">"
        "<param name=\"Local\" value=\"uno.htm\"></OBJECT>\n"
        "<UL><li><object TYPE='text/sitemap'><PARAM NAME=name VALUE=Hijo>"
        "<param name=\"Local\" value=\"sub/hijo.htm#parte\"><param name=\"Local\" "
        "value=\"otro.htm\"></object></UL>\n"
        "<!-- <LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Comentado\">"
        "</OBJECT> -->\n"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Qu\xE9 hacer\">"
        "<param name=\"Local\" value=\"que.htm\"></OBJECT>\n"
        "</UL></BODY></HTML>";
    std::vector<SitemapEntry> entries = parseSitemap(text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Uno & dos");
    EXPECT_EQ(entries[0].locals, std::vector<std::string>{"uno.htm"});
    ASSERT_EQ(entries[0].children.size(), 1u);
    EXPECT_EQ(entries[0].children[0].name, "Hijo");
    EXPECT_EQ(entries[0].children[0].locals,
              (std::vector<std::string>{"sub/hijo.htm#parte", "otro.htm"}));
    EXPECT_EQ(entries[1].name, "Qué hacer");
    EXPECT_TRUE(entries[1].children.empty());
}

// Input cut off inside an entry yields nothing. Stray closing lists are ignored, and an entry
// reached with lists left open still comes back at the top.
TEST(Sitemap, BrokenInputGivesWhatItCan) {
    EXPECT_TRUE(parseSitemap("").empty());
    EXPECT_TRUE(parseSitemap("<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\"").empty());
    std::vector<SitemapEntry> unbalanced = parseSitemap(
        "</UL></UL><UL><UL><OBJECT type=\"text/sitemap\"><param name=\"Name\" "
        "value=\"A\"></OBJECT>");
    ASSERT_EQ(unbalanced.size(), 1u);
    EXPECT_EQ(unbalanced[0].name, "A");
}

// Bytes that are valid UTF-8 are kept. Otherwise they are read as Windows-1252, where 0x80 is the
// euro sign. htmlToUtf8 follows a declared charset even when the bytes would also pass as UTF-8.
TEST(HelpText, DecodesByCharsetOrByContent) {
    EXPECT_EQ(helpTextToUtf8("Qu\xC3\xA9"), "Qué");
    EXPECT_EQ(helpTextToUtf8("Qu\xE9 \x80"), "Qué €");
    EXPECT_EQ(htmlToUtf8("<meta content=\"text/html; charset=windows-1252\">\xC3\xA9"),
              "<meta content=\"text/html; charset=windows-1252\">Ã©");
    EXPECT_EQ(htmlToUtf8("<meta charset=\"UTF-8\">\xC3\xA9"), "<meta charset=\"UTF-8\">é");
}

}  // namespace
}  // namespace qv::help
