#!/usr/bin/env python3
"""The project's own mutation run, by hand: one generic fault at a time in src/, rebuilt, and the tests that can see
it run with a time limit; what survived is reported in docs/mutation.md. Run through scripts/mutation, which
installs what it needs. The faults are made in a copy of the tree, so the working tree is never touched."""

import argparse
import hashlib
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
from pathlib import Path

RAIZ = Path(__file__).resolve().parent.parent
TRABALHOS = RAIZ / "build" / "mutation"
# The copy a run works in (--work), and its build; set in main().
COPIA = TRABALHOS / "arvore"
CONSTRUCAO = COPIA / "build" / "mutation"
TAREFAS = os.cpu_count() or 2
# Whether the tests run in namespaces of their own; set in main().
ISOLADO = False
EQUIVALENTES = RAIZ / "tests" / "mutacao" / "equivalentes.txt"
# Faults no mutant here makes and no test can set up, each with why: kept by hand, copied into the report.
CORRIDAS = RAIZ / "tests" / "mutacao" / "corridas.md"
# How a reason in EQUIVALENTES marks a mutant that is no equivalent but a race no test can set up.
CORRIDA = "race: "
RELATORIO = RAIZ / "docs" / "mutation.md"

# Binary operators as clang-format writes them, a space on each side, so that pointers, references, templates and
# unary signs are left alone.
TROCAS = [
    ("relational", " < ", " <= "), ("relational", " <= ", " < "), ("relational", " > ", " >= "),
    ("relational", " >= ", " > "), ("relational", " == ", " != "), ("relational", " != ", " == "),
    ("arithmetic", " + ", " - "), ("arithmetic", " - ", " + "), ("arithmetic", " * ", " / "),
    ("arithmetic", " / ", " * "), ("arithmetic", " += ", " -= "), ("arithmetic", " -= ", " += "),
    ("logical", " && ", " || "), ("logical", " || ", " && "), ("bitwise", " & ", " | "), ("bitwise", " | ", " & "),
    ("bitwise", " << ", " >> "), ("bitwise", " >> ", " << "),
]
PALAVRAS = [("constant", r"\btrue\b", "false"), ("constant", r"\bfalse\b", "true"),
            ("call", r"\bstd::min\b", "std::max"), ("call", r"\bstd::max\b", "std::min"),
            ("arithmetic", r"\+\+", "--"), ("arithmetic", r"--", "++"),
            # A developer's slips with the system's names: the hard limit for the soft one, a standard descriptor
            # for another, a file opened the wrong way, a link's own state for its target's.
            ("soft/hard", r"\brlim_cur\b", "rlim_max"), ("soft/hard", r"\brlim_max\b", "rlim_cur"),
            ("name", r"\bSTDIN_FILENO\b", "STDOUT_FILENO"), ("name", r"\bSTDOUT_FILENO\b", "STDERR_FILENO"),
            ("name", r"\bSTDERR_FILENO\b", "STDOUT_FILENO"), ("name", r"\bO_RDONLY\b", "O_WRONLY"),
            ("name", r"\bO_WRONLY\b", "O_RDONLY"), ("call", r"\bstat\(", "lstat(")]
# The numbers a message puts together: two of them swapped, as width and height, or a limit and a need.
EM_TEXTO = re.compile(r"std::to_string\(")
NUMERO = re.compile(r"(?<![\w.])(0[xX][0-9A-Fa-f]+|\d+)([uUlL]*)(?![\w.])")
CONDICAO = re.compile(r"\b(if|while) \(")
# A statement that does something: a call, an assignment or a step, not a declaration nor a jump.
COMANDO = re.compile(r"^\s*(static_cast<void>\()?[A-Za-z_][\w:]*(\s*(\.|->)\s*\w+)*\s*(\(|=[^=]|\+=|-=|\+\+|--|\[)")
NAO_COMANDO = re.compile(r"^\s*(return|const|constexpr|static|auto|using|namespace|case|default|delete|new|throw|"
                         r"struct|class|enum|template|typedef|else|do|for|if|while|switch)\b")
DOIS_ARGUMENTOS = re.compile(r"\b([A-Za-z_][\w:]*)\(([\w.:>\-]+), ([\w.:>\-]+)\)")


def mascarar(linha, em_comentario):
    """The line with its comments cut and its literals blanked, so that no fault lands in them; and whether a block
    comment goes on past it."""
    saida = []
    i = 0
    while i < len(linha):
        if em_comentario:
            fim = linha.find("*/", i)
            if fim < 0:
                return "".join(saida), True
            saida.append(" " * (fim + 2 - i))
            i = fim + 2
            em_comentario = False
            continue
        c = linha[i]
        if linha.startswith("//", i):
            break
        if linha.startswith("/*", i):
            em_comentario = True
            continue
        if c in "\"'":
            j = i + 1
            while j < len(linha) and linha[j] != c:
                j += 2 if linha[j] == "\\" else 1
            saida.append(c + "\0" * (min(j, len(linha)) - i - 1) + c)
            i = j + 1
            continue
        saida.append(c)
        i += 1
    return "".join(saida), em_comentario


def fechamento(texto, abre):
    """Where the parenthesis opened at `abre` closes, or -1."""
    nivel = 0
    for j in range(abre, len(texto)):
        if texto[j] == "(":
            nivel += 1
        elif texto[j] == ")":
            nivel -= 1
            if nivel == 0:
                return j
    return -1


def argumentos(codigo, abre, fecha):
    """The top-level arguments of the call whose parenthesis opens at `abre`: (start, end) of each, spaces cut."""
    partes = []
    nivel = 0
    inicio = abre + 1
    for j in range(abre + 1, fecha + 1):
        c = codigo[j]
        if c in "([{":
            nivel += 1
        elif c in ")]}" and j < fecha:
            nivel -= 1
        elif (c == "," and nivel == 0) or j == fecha:
            texto = codigo[inicio:j]
            partes.append((inicio + len(texto) - len(texto.lstrip()), j - (len(texto) - len(texto.rstrip()))))
            inicio = j + 1
    return partes


def argumentos_trocados(linha, codigo):
    """Two neighbouring arguments of a call of three or more swapped (the two-argument case is DOIS_ARGUMENTOS')."""
    achados = []
    for m in re.finditer(r"\b[A-Za-z_][\w:]*\(", codigo):
        abre = m.end() - 1
        fecha = fechamento(codigo, abre)
        if fecha < 0:
            continue
        partes = argumentos(codigo, abre, fecha)
        if len(partes) < 3:
            continue
        for (a0, a1), (b0, b1) in zip(partes, partes[1:]):
            if codigo[a0:a1] != codigo[b0:b1] and a1 > a0 and b1 > b0:
                achados.append(("swapped", linha[:a0] + linha[b0:b1] + linha[a1:b0] + linha[a0:a1] + linha[b1:]))
    return achados


def numeros_do_texto_trocados(linha, codigo):
    """The arguments of two std::to_string calls of one line swapped."""
    chamadas = []
    for m in EM_TEXTO.finditer(codigo):
        fecha = fechamento(codigo, m.end() - 1)
        if fecha > 0:
            chamadas.append((m.end(), fecha))
    achados = []
    for (a0, a1), (b0, b1) in zip(chamadas, chamadas[1:]):
        if codigo[a0:a1] != codigo[b0:b1] and a1 <= b0:
            achados.append(("swapped", linha[:a0] + linha[b0:b1] + linha[a1:b0] + linha[a0:a1] + linha[b1:]))
    return achados


def palavras_mudadas(linha, codigo):
    """A message's words changed: each text literal's first and last word misspelt, and a line ending dropped."""
    achados = []
    for m in re.finditer(r'"(\0+)"', codigo):
        inicio, fim = m.start(1), m.end(1)
        texto = linha[inicio:fim]
        if texto.endswith("\\n"):
            achados.append(("message", linha[:fim - 2] + linha[fim:]))
        palavras = list(re.finditer(r"[A-Za-z]+", texto))
        for palavra in {palavras[0].span(), palavras[-1].span()} if palavras else ():
            p0, p1 = inicio + palavra[0], inicio + palavra[1]
            achados.append(("message", linha[:p0] + linha[p0:p1] + "x" + linha[p1:]))
    return achados


def mutantes_da_linha(linha, codigo, anterior):
    """Every (kind, mutated line) of one line, `codigo` being the line masked."""
    achados = []

    def trocar(inicio, fim, novo, tipo):
        achados.append((tipo, linha[:inicio] + novo + linha[fim:]))

    for tipo, de, para in TROCAS:
        for m in re.finditer(re.escape(de), codigo):
            trocar(m.start(), m.end(), para, tipo)
    for tipo, de, para in PALAVRAS:
        for m in re.finditer(de, codigo):
            trocar(m.start(), m.end(), para, tipo)
    for m in NUMERO.finditer(codigo):
        valor = int(m.group(1), 0)
        for novo in (valor + 1, valor - 1, valor * 10):
            if novo >= 0:
                texto = hex(novo) if m.group(1).lower().startswith("0x") else str(novo)
                trocar(m.start(1), m.end(1), texto, "constant")
    for m in CONDICAO.finditer(codigo):
        abre = m.end() - 1
        fecha = fechamento(codigo, abre)
        if fecha > 0:
            achados.append(("negated", linha[:abre + 1] + "!(" + linha[abre + 1:fecha] + ")" + linha[fecha:]))
    for m in DOIS_ARGUMENTOS.finditer(codigo):
        if m.group(2) != m.group(3):
            trocar(m.start(2), m.end(3), m.group(3) + ", " + m.group(2), "swapped")
    achados += argumentos_trocados(linha, codigo) + numeros_do_texto_trocados(linha, codigo)
    achados += palavras_mudadas(linha, codigo)
    inicio_de_comando = anterior.rstrip().endswith((";", "{", "}", ":")) or not anterior.strip()
    if (inicio_de_comando and codigo.rstrip().endswith(";") and COMANDO.match(codigo)
            and not NAO_COMANDO.match(codigo) and codigo.count("(") == codigo.count(")")):
        achados.append(("removed", re.match(r"^\s*", linha).group(0) + ";"))
    return achados


def com_ids(relativo, numero, linha, achados):
    """A line's mutants as mutantes() gives them, each with its id (a hash of the file, the line and the fault), but
    those that change nothing and those that repeat another."""
    vistos = set()
    todos = []
    for tipo, nova in achados:
        if nova == linha or nova in vistos:
            continue
        vistos.add(nova)
        chave = hashlib.sha1(f"{relativo}\n{linha.strip()}\n{nova.strip()}".encode()).hexdigest()[:10]
        todos.append((chave, numero, tipo, linha, nova))
    return todos


def mutantes(arquivo):
    """Every mutant of a source file: (id, line number, kind, original line, mutated line)."""
    relativo = str(arquivo.relative_to(RAIZ))
    linhas = arquivo.read_text(encoding="utf-8").split("\n")
    if relativo in SCRIPTS:
        return mutantes_de_script(relativo, linhas)
    em_comentario = False
    anterior = ""
    todos = []
    for numero, linha in enumerate(linhas, 1):
        codigo, em_comentario = mascarar(linha, em_comentario)
        if codigo.lstrip().startswith("#") or "static_assert" in codigo:
            continue
        todos += com_ids(relativo, numero, linha, mutantes_da_linha(linha, codigo, anterior))
        if codigo.strip():
            anterior = codigo
    return todos


# The scripts that build the releases, mutated with a shell's and make's own slips: a command left out, an option
# dropped, a number one off or ten times over, a test or a condition turned round.
SCRIPTS = ("debian/rules", "scripts/package", "scripts/windows")
PALAVRAS_DE_SHELL = {"then", "else", "elif", "fi", "do", "done", "esac", "case", "for", "while", "until", "if", "in",
                     "{", "}", "(", ")", ";;", "ifeq", "ifneq", "endif", "set"}
# Options a shell's test takes, which a dropped option would only turn into another test.
OPERADORES_DE_TESTE = {"-n", "-z", "-f", "-d", "-e", "-s", "-x", "-w", "-r", "-eq", "-ne", "-lt", "-le", "-gt", "-ge"}
OPCAO = re.compile(r"(?<=\s)--?[A-Za-z][^\s);|&]*")
NUMERO_DE_SCRIPT = re.compile(r"(?<![\w.$&<>])(?<!\w-)(\d+)(?![\w.<>])")
TROCAS_DE_SCRIPT = [("relational", "[ -z ", "[ -n "), ("relational", "[ -n ", "[ -z "),
                    ("relational", " -eq ", " -ne "),
                    ("relational", " -ne ", " -eq "), ("relational", " = ", " != "), ("relational", " != ", " = "),
                    ("logical", " && ", " || "), ("logical", " || ", " && ")]


def mascarar_script(linha, aspas):
    """A shell or make line with its comment cut and its quoted text blanked, `aspas` being the quote left open by
    the lines before it (a quoted text may run over several lines, as an awk program does); and the quote left
    open after it."""
    saida = []
    for i, c in enumerate(linha):
        if aspas:
            if c == aspas and (aspas == "'" or linha[i - 1] != "\\"):
                aspas = ""
                saida.append(c)
            else:
                saida.append("\0")
        elif c in "\"'":
            aspas = c
            saida.append(c)
        elif c == "#" and (i == 0 or linha[i - 1] in " \t;"):
            break
        else:
            saida.append(c)
    return "".join(saida), aspas


def mutantes_do_script(linha, codigo, continua, make):
    """Every (kind, mutated line) of one line of a script, `codigo` being the line masked and `continua` whether
    the line goes on a command that an earlier line began."""
    achados = []
    palavras = codigo.split()
    receita = make and linha.startswith("\t")
    comando = (codigo.strip() and not continua and palavras[0] not in PALAVRAS_DE_SHELL
               and not re.match(r"^\s*[\w-]+\(\) \{", codigo) and not codigo.rstrip().endswith(("{", ")"))
               and not codigo.lstrip().startswith("(") and (receita or not make or "=" in codigo)
               # What a script only tells the person on its standard output, which no caller reads.
               and not (palavras[0] in ("echo", "ls") and ">" not in codigo))
    if comando:
        if make and not receita:
            achados.append(("removed", ""))
        else:
            recuo = re.match(r"^\s*", linha).group(0)
            achados.append(("removed", recuo + ": " + linha[len(recuo):]))
    if make and not receita:
        for de, para in (("ifeq", "ifneq"), ("ifneq", "ifeq")):
            if codigo.startswith(de + " "):
                achados.append(("negated", para + linha[len(de):]))
    for m in OPCAO.finditer(codigo):
        if m.group(0) not in OPERADORES_DE_TESTE:
            achados.append(("option", linha[:m.start() - 1] + linha[m.end():]))
    for m in NUMERO_DE_SCRIPT.finditer(codigo):
        texto = m.group(1)
        octal = len(texto) > 1 and texto.startswith("0")
        valor = int(texto, 8 if octal else 10)
        for novo in (valor + 1, valor - 1) + (() if octal else (valor * 10,)):
            if novo >= 0:
                escrito = "0" + format(novo, "o") if octal else str(novo)
                achados.append(("constant", linha[:m.start()] + escrito + linha[m.end():]))
    for tipo, de, para in TROCAS_DE_SCRIPT if not make or receita else ():
        for m in re.finditer(re.escape(de), codigo):
            achados.append((tipo, linha[:m.start()] + para + linha[m.end():]))
    for m in re.finditer(r"\b(if|while) (! )?", codigo):
        if m.group(2):
            achados.append(("negated", linha[:m.end() - 2] + linha[m.end():]))
        else:
            achados.append(("negated", linha[:m.end()] + "! " + linha[m.end():]))
    return achados


def mutantes_de_script(relativo, linhas):
    """Every mutant of a release script, as mutantes() gives them."""
    make = relativo == "debian/rules"
    aspas = ""
    continua = False
    todos = []
    for numero, linha in enumerate(linhas, 1):
        dentro = bool(aspas)
        codigo, aspas = mascarar_script(linha, aspas)
        if numero > 1 and not dentro:
            todos += com_ids(relativo, numero, linha, mutantes_do_script(linha, codigo, continua, make))
        # A line ending in a backslash, a pipe or an and/or goes on in the next one.
        if codigo.strip():
            continua = bool(aspas) or codigo.rstrip().endswith(("\\", "|", "&&", "||"))
    return todos


# The units the Windows test program holds (tests/windows/CMakeLists.txt), played under Wine without Allegro.
NO_PROGRAMA_WINDOWS = ("src/sistema/sinais.cpp", "src/sistema/sinais_windows.cpp")


def etapas(relativo, com_windows):
    """The test runs that can see a fault in the file, cheapest first: (name, what to make first, ctest arguments,
    their environment). What to make is a list of targets to build, or a function that makes it and says how the
    mutant ended there, if it did."""
    if relativo in ("debian/rules", "scripts/package"):
        # A package without its build-time tests first, which makes the same .deb in a third of the time.
        return [("package, nocheck", [], ["-L", "^package$"], {"DEB_BUILD_OPTIONS": "nocheck"}),
                ("package", [], ["-L", "^package$"], {}), ("repro", commit_do_mutante, ["-L", "^repro$"], {})]
    if relativo == "scripts/windows":
        return [("scripts", [], ["-R", r"^scripts\."], {}),
                ("windows", windows_com_cache, ["-L", "^windows$", "-E", r"^windows_unidades\."], {}),
                ("windows from zero", windows_do_zero, ["-L", "^windows$", "-E", r"^windows_unidades\."], {}),
                ("repro", commit_do_mutante, ["-L", "^repro$"], {})]
    lista = []
    if not re.search(r"(_windows|_sem_x11)\.cpp$", relativo):
        # Then the unit tests again under AddressSanitizer, as the suite runs them: an access past a buffer that
        # changes no pixel shows there only.
        lista += [("unit", ["testes_unidade", "testes_bmp"], ["-L", "^unit$"], {}),
                  ("e2e", ["all"], ["-L", "^e2e"], {}),
                  ("unit, AddressSanitizer", ["testes_unidade", "testes_bmp"], ["-L", "^unit$"], {}, "asan")]
    if relativo in NO_PROGRAMA_WINDOWS:
        lista.append(("windows units", ["unidades_windows"], ["-R", r"^windows_unidades\."], {}))
    # The units both systems build are also played in the zip under Wine, where it is set up.
    if com_windows and not re.search(r"_(linux|posix)\.cpp$|(?<!_sem)_x11\.cpp$", relativo):
        lista.append(("windows", construir_windows, ["-L", "^windows$", "-E", r"^windows_unidades\."], {}))
    return lista


# A mutant's tests run in namespaces of their own: their processes (PID), shared memory (IPC), sockets (network: an X
# server's abstract socket is named by its display alone) and /tmp (mount: X servers' locks and sockets, and whatever
# a test ended at the limit leaves; /dev/shm, where POSIX semaphores are named, faketime's by its process id; and
# /var/lib/xkb, where each X server writes its keymap under its display's number: ids and numbers that runs side by
# side share). So a mutant can neither reach nor be reached by other processes, not even another run's X server on the
# same display number, and all it started ends with its namespace's first process. The /proc mounted in it shows its
# own processes only, and the system's files (/usr, /etc, /opt) are read-only there.
ISOLAR = ["unshare", "--ipc", "--pid", "--net", "--mount", "--propagation", "private", "--fork", "--mount-proc",
          "--", "sh", "-c",
          'mount -t tmpfs -o mode=1777 tmpfs /tmp && mkdir -m 1777 /tmp/.X11-unix && '
          'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && '
          'for pasta in /usr /etc /opt; do '
          'mount --bind "$pasta" "$pasta" && mount -o remount,bind,ro "$pasta"; done && '
          '{ [ ! -d /var/lib/xkb ] || mount -t tmpfs tmpfs /var/lib/xkb; } && ip link set lo up && exec "$@"',
          "mutante"]


def isolavel():
    """Whether this machine lets the run make those namespaces (as root); else each test runs as it is."""
    return subprocess.run(ISOLAR + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          check=False).returncode == 0


def rodar(comando, limite, isolado=False, em_disco=False, **opcoes):
    """The command's status, or None past the limit. It runs in a process group of its own, ended whole at the
    limit, so that no test a mutant made loop for ever outlives it; `isolado`, in namespaces of its own (ISOLAR).
    Its temporary files go into a folder of its own, removed after it, since a test ended at the limit cannot
    remove its own; `em_disco`, on the disk even in the namespaces, whose /tmp is in memory."""
    pasta = tempfile.mkdtemp(prefix="jogo-mutante-", dir=TRABALHOS if em_disco else None)
    # Open to all, as /tmp is, since a test runs the game as another user from a folder inside it.
    os.chmod(pasta, 0o755)
    ambiente = dict(opcoes.pop("env", os.environ), TMPDIR=pasta)
    if isolado and ISOLADO:
        # Inside, /tmp is the namespace's own, empty, and goes with it.
        comando = ISOLAR + comando
        if not em_disco:
            ambiente["TMPDIR"] = "/tmp"
    try:
        with subprocess.Popen(comando, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
                              env=ambiente, **opcoes) as processo:
            try:
                return processo.wait(timeout=limite)
            except subprocess.TimeoutExpired:
                return None
            finally:
                # Past the limit, or when the run itself is asked to end, the whole group goes with it.
                if processo.poll() is None:
                    os.killpg(processo.pid, signal.SIGKILL)
                    processo.wait()
    finally:
        shutil.rmtree(pasta, ignore_errors=True)


def construir_windows():
    """The Windows zip again, from the copy, for the windows tests."""
    for comando in (["cmake", "--build", "--preset", "windows"], ["cpack", "--preset", "windows"]):
        if rodar(comando, 900, cwd=COPIA) != 0:
            return "not built"
    return None


# What the unmutated scripts make, which a mutant's release files are compared with: the same bytes give the same
# verdicts, so their tests need not run again.
ALLEGRO_DA_RAIZ = RAIZ / "build" / "allegro-windows"
ARQUIVOS_DE_RELEASE = ("build/windows/jogo-windows.zip", "build/allegro-windows/lib/liballeg.a")
# The release files' time, fixed, since the copy is no git clone and would take its newest file's, the mutant's.
DATA = {"SOURCE_DATE_EPOCH": subprocess.run(["git", "-C", str(RAIZ), "log", "-1", "--format=%ct"], text=True,
                                            capture_output=True, check=False).stdout.strip() or "0"}
REFERENCIA = {}


def impressoes():
    return {nome: hashlib.sha256((COPIA / nome).read_bytes()).hexdigest() if (COPIA / nome).exists() else None
            for nome in ARQUIVOS_DE_RELEASE}


def restaurar_allegro():
    """The copy's own Allegro for Windows, as the working tree built it, so that no mutant starts from another's."""
    destino = COPIA / "build" / "allegro-windows"
    if destino.is_symlink():
        destino.unlink()
    subprocess.run(["rsync", "-a", "--delete", f"{ALLEGRO_DA_RAIZ}/", f"{destino}/"], check=True)


# A mutant of a release script runs with the system's files read-only, in a mount namespace of its own: one that
# dropped the cross build's prefix once installed the Windows Allegro over the machine's own headers.
SO_LEITURA = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
              'for pasta in /usr /etc /opt; do mount --bind "$pasta" "$pasta" && mount -o remount,bind,ro "$pasta"; '
              'done && exec "$@"', "script"]


def scripts_windows():
    """scripts/windows run in the copy; how the mutant ended if it did: failed, or the same bytes as unmutated."""
    comando = SO_LEITURA + [str(COPIA / "scripts" / "windows")]
    if rodar(comando, 1800, cwd=COPIA, env=dict(os.environ, **DATA)) != 0:
        return "killed: scripts/windows failed"
    return "same bytes" if REFERENCIA and impressoes() == REFERENCIA else None


def windows_com_cache():
    restaurar_allegro()
    return scripts_windows()


def windows_do_zero():
    """scripts/windows as a fresh clone runs it: Allegro's source downloaded again and its library built again."""
    shutil.rmtree(COPIA / "build" / "allegro-windows")
    try:
        return scripts_windows()
    finally:
        restaurar_allegro()


def commit_do_mutante():
    """The mutant committed in the copy, made a git repository of its own, for the test that clones the commit."""
    git = ["git", "-C", str(COPIA), "-c", "user.name=mutation", "-c", "user.email=mutation@localhost"]
    if not (COPIA / ".git").exists():
        subprocess.run(git + ["init", "-q"], check=True)
        (COPIA / ".git" / "info" / "exclude").write_text("/build/\n/resultados.json\n/ultima-falha.log\n",
                                                         encoding="utf-8")
    subprocess.run(git + ["add", "-A"], check=True)
    subprocess.run(git + ["commit", "-q", "--allow-empty", "-m", "mutant"], check=True)
    return None


def provar(relativo, lista, limite):
    """Builds and runs the stages in turn; how the mutant ended and where."""
    for nome, preparo, argumentos, ambiente, *outra in lista:
        pasta = COPIA / "build" / outra[0] if outra else CONSTRUCAO
        if callable(preparo):
            fim = preparo()
            if fim == "same bytes":
                continue
            if fim is not None:
                return fim.partition(": ")[0], nome + (": " + fim.partition(": ")[2] if ": " in fim else "")
        elif preparo:
            comando = ["cmake", "--build", str(pasta), "--parallel", str(TAREFAS), "--target"] + preparo
            if rodar(comando, 900) != 0:
                return "not built", nome
        # Each test has its time limit (the slow ones their own, longer); the whole run is bounded all the same.
        # The reproducibility test builds its two clones on different file systems, the first in TMPDIR: on the
        # disk, as outside the namespaces, so that their folders list in different orders.
        codigo = rodar(["ctest", "--test-dir", str(pasta), "--stop-on-failure", "--timeout", str(limite),
                        "--parallel", str(TAREFAS)] + argumentos, max(limite * 4, 3600), isolado=True,
                       em_disco=nome == "repro", env=dict(os.environ, **DATA, **ambiente))
        if codigo is None:
            return "killed (time limit)", nome
        if codigo != 0:
            guardar_falha(pasta)
            return "killed", nome + primeira_falha(pasta)
    return "survived", lista[-1][0] if lista else "-"


def guardar_falha(pasta):
    """The failing run's output, kept beside the copy's results as the last failure's, to be read when a verdict
    looks wrong."""
    registro = pasta / "Testing" / "Temporary" / "LastTest.log"
    if registro.exists():
        shutil.copyfile(registro, COPIA / "ultima-falha.log")


def primeira_falha(pasta):
    """The test that failed first in the last run, as ": name", so that the report shows what caught a mutant."""
    registro = pasta / "Testing" / "Temporary" / "LastTestsFailed.log"
    if not registro.exists():
        return ""
    for linha in registro.read_text(encoding="utf-8", errors="replace").splitlines():
        nome = linha.partition(":")[2].partition("  # ")[0].strip()
        if nome:
            return ": " + nome
    return ""


def ler_equivalentes():
    """Each id's reason; a reason goes on in the indented lines below it."""
    razoes = {}
    chave = None
    if EQUIVALENTES.exists():
        for linha in EQUIVALENTES.read_text(encoding="utf-8").splitlines():
            if linha.startswith("#") or not linha.strip():
                chave = None
            elif linha[0].isspace() and chave:
                razoes[chave] += " " + linha.strip()
            else:
                chave, _, razao = linha.partition(" ")
                razoes[chave] = razao.strip()
    return razoes


def preparar_copia(com_windows, arquivos):
    """A copy of the tree without its builds, configured once; the Windows library built before is lent to it, or
    copied where the scripts that build it are mutated."""
    COPIA.mkdir(parents=True, exist_ok=True)
    # Compared by content and written with the time of the copy, not the source's: an object built since from an
    # older version would otherwise look newer than the file and not be built again.
    subprocess.run(["rsync", "-rlpc", "--delete", "--exclude=/build/", "--exclude=/.git", "--exclude=/resultados.json",
                    "--exclude=/ultima-falha.log",
                    f"{RAIZ}/", f"{COPIA}/"],
                   check=True)
    if com_windows and ALLEGRO_DA_RAIZ.exists() and not (COPIA / "build" / "allegro-windows").exists():
        (COPIA / "build").mkdir(exist_ok=True)
        (COPIA / "build" / "allegro-windows").symlink_to(ALLEGRO_DA_RAIZ)
    subprocess.run(["cmake", "--preset", "mutation"], cwd=COPIA, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(CONSTRUCAO), "--parallel", str(TAREFAS)], check=True,
                   stdout=subprocess.DEVNULL)
    if any(len(e) > 4 for arquivo in arquivos for e in etapas(arquivo, com_windows)):
        subprocess.run(["cmake", "--preset", "asan"], cwd=COPIA, check=True, stdout=subprocess.DEVNULL)
    if com_windows:
        subprocess.run(["cmake", "--preset", "windows"], cwd=COPIA, check=True, stdout=subprocess.DEVNULL)
        if construir_windows() is not None:
            sys.exit("mutation: the Windows zip does not build from the unmutated copy")
    provados = {"src/Jogo.cpp", "src/sistema/sinais_windows.cpp"}
    if set(arquivos) & set(SCRIPTS):
        provados = set(arquivos) & set(SCRIPTS)
    if set(arquivos) & set(SCRIPTS):
        # The reproducibility test builds Allegro from the source kept there, with no network in its namespaces.
        restaurar_allegro()
    if "scripts/windows" in provados:
        if windows_com_cache() is not None:
            sys.exit("mutation: scripts/windows fails in the unmutated copy")
        REFERENCIA.update(impressoes())
    # The unmutated tree must pass every stage, or every mutant would look killed; but the slowest, which only the
    # few that pass the others reach.
    for arquivo in sorted(provados):
        lista = [e for e in etapas(arquivo, com_windows) if e[0] not in ("windows from zero", "repro")]
        resultado, etapa = provar(arquivo, lista, 300)
        if resultado != "survived":
            sys.exit(f"mutation: the unmutated tree fails its {etapa} tests; fix them first")


def todos_os_resultados():
    """The results of every copy's runs (several may run side by side, on different files) for the mutants today's
    tree still has. A mutant run again in another copy (--only) keeps the result of the copy written last."""
    hoje = {}
    resultados = {}
    for arquivo in sorted(TRABALHOS.glob("*/resultados.json"), key=lambda a: a.stat().st_mtime):
        for r in json.loads(arquivo.read_text(encoding="utf-8")):
            if r["arquivo"] not in hoje:
                fonte = RAIZ / r["arquivo"]
                linhas = {}
                for m in mutantes(fonte) if fonte.exists() else []:
                    linhas.setdefault(m[0], set()).add(m[1])
                hoje[r["arquivo"]] = linhas
            # A line moved since by lines added or taken out above it keeps its mutants, where the id says which.
            onde = hoje[r["arquivo"]].get(r["id"], set())
            if r["linha"] not in onde and len(onde) == 1:
                r["linha"] = next(iter(onde))
            if r["linha"] in onde:
                resultados[(r["arquivo"], r["id"], r["linha"])] = r
    return list(resultados.values())


def todos_os_arquivos():
    """Every file a run may mutate: the sources under src/, then the release scripts."""
    fontes = sorted(str(p.relative_to(RAIZ)) for p in (RAIZ / "src").rglob("*") if p.suffix in (".cpp", ".h"))
    return fontes + list(SCRIPTS)


def relatorio(resultados, razoes, inicio, argumentos):
    arquivos = todos_os_arquivos() + sorted({r["arquivo"] for r in resultados} - set(todos_os_arquivos()))
    por_arquivo = {}
    for r in resultados:
        por_arquivo.setdefault(r["arquivo"], []).append(r)
    # A survivor is equivalent, a race (its reason starts "race: "; it stays in the score, as not caught), or alive.
    def classe(r):
        if r["resultado"] != "survived":
            return "nb" if r["resultado"] == "not built" else "k"
        if r["id"] not in razoes:
            return "s"
        return "race" if razoes[r["id"]].startswith(CORRIDA) else "eq"

    equivalentes = [r for r in resultados if classe(r) == "eq"]
    corridas = [r for r in resultados if classe(r) == "race"]
    vivos = [r for r in resultados if classe(r) == "s"]
    construidos = [r for r in resultados if r["resultado"] != "not built"]
    validos = len(construidos) - len(equivalentes)
    mortos = sum(1 for r in construidos if r["resultado"].startswith("killed"))
    introducao = [
        "Written by `scripts/mutation " + " ".join(argumentos) + "` (" + time.strftime("%Y-%m-%d", time.gmtime(inicio))
        + "), with the results of the runs beside it (`--work`), each on one part of the files. One fault at a time "
        "in a copy of the tree; each mutant is rebuilt and the tests that can see it run, cheapest first, with a time "
        "limit, in PID, IPC, network and mount namespaces of their own, so that a mutant reaches no other process, X "
        "server, keymap or shared memory. Equivalent mutants, kept with their reasons in "
        "`tests/mutacao/equivalentes.txt`, are left out of the score.",
        "The kinds of fault in C++ are a developer's slips as well as the generic ones: a constant one off or ten "
        "times over (`constant`), `<` for `<=` and the like (`relational`), a statement deleted (`removed`), two "
        "arguments or two numbers of a message swapped (`swapped`), a message's first or last word changed or its "
        "line ending dropped (`message`), the hard limit for the soft one (`soft/hard`), one standard descriptor or "
        "open mode for another (`name`), `lstat` for `stat` (`call`). In the release scripts (`debian/rules`, "
        "`scripts/package`, `scripts/windows`): a command left out (`removed`), an option dropped (`option`), a "
        "number one off or ten times over, a test or a condition turned round.",
        "A source file's mutants run the unit tests, then the end-to-end ones, then the unit tests built with "
        "AddressSanitizer, as the suite runs them; the Windows units, the Windows build's tests under Wine. A "
        "script's run the package's tests (built with `nocheck` first, then with its tests), or `scripts/windows` "
        "with Allegro's library kept, then from zero (its source downloaded and built again), with the Windows tests, "
        "which are skipped where the zip and the library come out the same bytes as unmutated; then, for what "
        "survives, the release files rebuilt twice from the mutant committed (`repro`). A script that fails counts "
        "as caught: the suite runs each one.",
    ]
    linhas = ["# Mutation run", ""]
    for paragrafo in introducao:
        linhas += textwrap.wrap(paragrafo, 118, break_long_words=False, break_on_hyphens=False) + [""]
    linhas += [
        f"**{mortos} of {validos} non-equivalent mutants caught ({100.0 * mortos / max(validos, 1):.1f} %)**; "
        f"{len(equivalentes)} equivalent, {len(corridas)} race{'' if len(corridas) == 1 else 's'} no test can set up, "
        f"{len(resultados) - len(construidos)} do not build, {len(vivos)} survived.",
        "",
        "| file | mutants | do not build | caught | equivalent | race | survived |",
        "|---|---|---|---|---|---|---|",
    ]

    def contas(lista):
        return " | ".join(str(sum(1 for r in lista if classe(r) == c)) for c in ("nb", "k", "eq", "race", "s"))

    for arquivo in arquivos:
        lista = por_arquivo.get(arquivo, [])
        # A sample says how many of the file's mutants of today it holds; a file with none says so.
        todos = len(mutantes(RAIZ / arquivo)) if (RAIZ / arquivo).exists() else len(lista)
        if not lista and todos:
            nome = f"`{arquivo}` (not run, of its {todos})"
        elif not todos:
            nome = f"`{arquivo}` (no mutant: declarations or empty functions only)"
        else:
            nome = f"`{arquivo}`" + (f" ({len(lista)} of its {todos})" if len(lista) < todos else "")
        linhas.append(f"| {nome} | {len(lista)} | {contas(lista)} |")
    linhas += ["", "| kind | mutants | do not build | caught | equivalent | race | survived |",
               "|---|---|---|---|---|---|---|"]
    for tipo in sorted({r["tipo"] for r in resultados}):
        lista = [r for r in resultados if r["tipo"] == tipo]
        linhas.append(f"| {tipo} | {len(lista)} | {contas(lista)} |")
    for titulo, lista, com_razao in (("Survivors", vivos, False), ("Equivalent", equivalentes, True),
                                     ("Races no test can set up", corridas, True)):
        linhas += ["", f"## {titulo}", ""]
        if not lista:
            linhas.append("None.")
        for r in lista:
            razao = razoes.get(r["id"], "").removeprefix(CORRIDA)
            item = (f"- `{r['id']}` `{r['arquivo']}:{r['linha']}` ({r['tipo']}): `{r['original'].strip()}` "
                    f"→ `{r['mutante'].strip()}`" + (f": {razao}" if com_razao else ""))
            # Folded, as the rest of the docs are, so that no line runs on for pages.
            linhas += textwrap.wrap(item, 118, subsequent_indent="  ", break_long_words=False, break_on_hyphens=False)
    if CORRIDAS.exists():
        linhas += ["", CORRIDAS.read_text(encoding="utf-8").rstrip()]
    RELATORIO.write_text("\n".join(linhas) + "\n", encoding="utf-8")


def main():
    analisador = argparse.ArgumentParser(description=__doc__)
    analisador.add_argument("arquivos", nargs="*", help="files under src/ or release scripts (default: every one)")
    analisador.add_argument("--sample", type=int, default=0, help="at most this many mutants a file, drawn at random")
    analisador.add_argument("--every", type=int, default=1,
                            help="only every this many-th mutant of each file, in line order: an even sample")
    analisador.add_argument("--from", dest="desde", type=int, default=1,
                            help="with --every, start from this mutant of each file (1 is the first)")
    analisador.add_argument("--only", default="", help="only the mutants of these ids, comma-separated")
    analisador.add_argument("--seed", type=int, default=1, help="the draw's seed")
    analisador.add_argument("--timeout", type=int, default=120, help="seconds a test may take")
    analisador.add_argument("--windows", action="store_true", help="also play the Windows units under Wine")
    analisador.add_argument("--list", action="store_true", help="only list the mutants")
    analisador.add_argument("--work", default="arvore", help="the copy's name, so that runs can go side by side")
    analisador.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="builds and tests at once")
    analisador.add_argument("--report", action="store_true", help="only write the report from the runs made")
    opcoes = analisador.parse_args()
    global COPIA, CONSTRUCAO, TAREFAS, ISOLADO  # pylint: disable=global-statement
    COPIA = TRABALHOS / opcoes.work
    CONSTRUCAO = COPIA / "build" / "mutation"
    TAREFAS = opcoes.jobs
    if opcoes.report:
        relatorio(todos_os_resultados(), ler_equivalentes(), time.time(), sys.argv[1:])
        return

    if opcoes.arquivos:
        arquivos = [str((Path.cwd() / a).resolve().relative_to(RAIZ)) for a in opcoes.arquivos]
    else:
        arquivos = todos_os_arquivos()
    sorteio = random.Random(opcoes.seed)
    plano = []
    for arquivo in arquivos:
        if not etapas(arquivo, opcoes.windows):
            print(f"mutation: no tests can see {arquivo} here (the Windows zip's tests need --windows); left out")
            continue
        lista = mutantes(RAIZ / arquivo)[max(opcoes.desde, 1) - 1::max(opcoes.every, 1)]
        if opcoes.only:
            lista = [m for m in lista if m[0] in opcoes.only.split(",")]
        if opcoes.sample and len(lista) > opcoes.sample:
            lista = sorted(sorteio.sample(lista, opcoes.sample), key=lambda m: m[1])
        plano += [(arquivo, m) for m in lista]
    if opcoes.list:
        for arquivo, (chave, numero, tipo, _, nova) in plano:
            print(f"{chave} {arquivo}:{numero} {tipo}: {nova.strip()}")
        print(f"{len(plano)} mutants")
        return

    inicio = time.time()
    # A run ended by a request still puts the mutated file back, with a new time, so that the next build sees it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    ISOLADO = isolavel()
    if not ISOLADO:
        print("mutation: no namespaces of its own here (unshare needs root): each mutant's tests run beside the "
              "machine's other processes")
    preparar_copia(opcoes.windows, arquivos)
    razoes = ler_equivalentes()
    registro = COPIA / "resultados.json"
    # The copy's earlier results are kept, so that a run stopped goes on where it was, or a sample is widened: a
    # mutant run already is not run again, but with --only, which runs it again.
    resultados = json.loads(registro.read_text(encoding="utf-8")) if registro.exists() else []
    feitos = {(r["arquivo"], r["id"], r["linha"]) for r in resultados}
    if opcoes.only:
        resultados = [r for r in resultados if r["id"] not in opcoes.only.split(",")]
    else:
        plano = [(arquivo, m) for arquivo, m in plano if (arquivo, m[0], m[1]) not in feitos]
    for indice, (arquivo, (chave, numero, tipo, original, nova)) in enumerate(plano, 1):
        alvo = COPIA / arquivo
        texto = alvo.read_text(encoding="utf-8")
        linhas = texto.split("\n")
        linhas[numero - 1] = nova
        try:
            alvo.write_text("\n".join(linhas), encoding="utf-8")
            resultado, etapa = provar(arquivo, etapas(arquivo, opcoes.windows), opcoes.timeout)
        finally:
            alvo.write_text(texto, encoding="utf-8")
        resultados.append({"id": chave, "arquivo": arquivo, "linha": numero, "tipo": tipo, "original": original,
                           "mutante": nova, "resultado": resultado, "etapa": etapa})
        print(f"[{indice}/{len(plano)}] {chave} {arquivo}:{numero} {tipo}: {resultado} ({etapa})", flush=True)
        # Through a new file, so that a run ended while it writes leaves the last results whole.
        novo = registro.with_suffix(".novo")
        novo.write_text(json.dumps(resultados, indent=1), encoding="utf-8")
        novo.replace(registro)
        relatorio(todos_os_resultados(), razoes, inicio, sys.argv[1:])
    # The copy's build is left as the unmutated tree builds it.
    subprocess.run(["cmake", "--build", str(CONSTRUCAO), "--parallel", str(TAREFAS)],
                   stdout=subprocess.DEVNULL, check=False)
    print(f"Report: {RELATORIO}")


if __name__ == "__main__":
    main()
