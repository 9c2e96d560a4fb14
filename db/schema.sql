/* The exam database: five tables. Run after CREATE DATABASE ... DEFAULT CHARACTER SET UTF8
   (dialect 3). Names are unquoted, so the server stores them in upper case. */

/* Students. One student may have several rows, so no primary key. */
CREATE TABLE alumnos (
  Nficha   INTEGER NOT NULL,
  Apaterno VARCHAR(60),
  Amaterno VARCHAR(60),
  Nombre   VARCHAR(60)
);
/* The look-up by file number on every keystroke, and the surname search (prefix match). */
CREATE INDEX ALUMNOS_NFICHA ON alumnos (Nficha);
CREATE INDEX ALUMNOS_APATERNO ON alumnos (Apaterno);

/* Instruction blocks: RTF text and a Windows bitmap. */
CREATE TABLE Instrucciones (
  Instruccion INTEGER NOT NULL PRIMARY KEY,
  Texto       BLOB SUB_TYPE TEXT,
  Imagen      BLOB SUB_TYPE BINARY
);

/* Questions. Instruccion may be null or name no block. Respuesta is the correct option key. */
CREATE TABLE Preguntas (
  NoPreg      INTEGER NOT NULL PRIMARY KEY,
  Instruccion INTEGER,
  Pregunta    BLOB SUB_TYPE TEXT,
  Imagen      BLOB SUB_TYPE BINARY,
  Respuesta   VARCHAR(8)
);

/* Answer options of each question. */
CREATE TABLE OPCIONES (
  NOPREG   INTEGER NOT NULL,
  NOOPCION VARCHAR(2) NOT NULL,
  TEXTO    VARCHAR(128)
);
CREATE UNIQUE INDEX OPCIONES0 ON OPCIONES (NOPREG, NOOPCION);

/* Answers: one row per student and question; the only table the station writes. */
CREATE TABLE RESPUESTAS (
  NFICHA    SMALLINT NOT NULL,
  NOPREG    SMALLINT NOT NULL,
  RESPUESTA VARCHAR(1),
  VALIDO    VARCHAR(1)
);
CREATE UNIQUE INDEX RESPUESTAS0 ON RESPUESTAS (NFICHA, NOPREG);
CREATE INDEX NF ON RESPUESTAS (NFICHA);

COMMIT;
