/*
 * Gives each new session its own empty corpus and five separate indexes, built here because
 * make_shared needs the complete types that the header only declares forward.
 */
#include "app/CorpusSession.h"

#include "engine/DocumentSet.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"

namespace quillmap {

CorpusSession::CorpusSession()
    : Corpus(std::make_shared<DocumentSet>()), TDM(std::make_shared<TermDocumentMatrix>()),
      Tags(std::make_shared<TermDocumentMatrix>()), Links(std::make_shared<TermDocumentMatrix>()),
      Mentions(std::make_shared<TermDocumentMatrix>()), Users(std::make_shared<TermDocumentMatrix>()) {}

CorpusSession::~CorpusSession() = default;

} // namespace quillmap
