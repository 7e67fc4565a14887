"""Compares an X window with a BMP picture at a place on black, as the game draws it: the picture's magenta
pixels are transparent. The window is read with xwd; the expected frame comes from the picture file alone."""
import struct
import subprocess

MAGENTA = (255, 0, 255)


def ler_bmp(caminho):
    """The pixels of an uncompressed 24-bit BMP, as rows of (r, g, b) from the top."""
    with open(caminho, "rb") as arquivo:
        dados = arquivo.read()
    inicio, = struct.unpack_from("<I", dados, 10)
    largura, altura, _, bits, compressao = struct.unpack_from("<iiHHI", dados, 18)
    if bits != 24 or compressao != 0:
        raise SystemExit(f"FAIL: {caminho} is not an uncompressed 24-bit BMP")
    passo = (largura * 3 + 3) // 4 * 4
    linhas = []
    for linha in range(abs(altura)):
        origem = inicio + (abs(altura) - 1 - linha if altura > 0 else linha) * passo
        linhas.append([tuple(reversed(dados[origem + 3 * x:origem + 3 * x + 3])) for x in range(largura)])
    return linhas


def ler_janela(janela):
    """The window's pixels, as rows of (r, g, b), from xwd's dump of it."""
    dados = subprocess.run(["xwd", "-silent", "-id", janela], check=True, capture_output=True).stdout
    campos = struct.unpack_from(">25I", dados)
    tamanho_cabecalho, largura, altura = campos[0], campos[4], campos[5]
    ordem, bits, passo = campos[7], campos[11], campos[12]
    mascaras, cores = campos[14:17], campos[19]
    # A 24-bit server keeps each pixel in 4 bytes, though xwd says 24 bits per pixel for some windows.
    if bits not in (24, 32) or passo < 4 * largura:
        raise SystemExit(f"FAIL: xwd gave {bits} bits per pixel; the X server should have 24-bit colour")
    inicio = tamanho_cabecalho + 12 * cores
    formato = "<I" if ordem == 0 else ">I"
    deslocamentos = [(m & -m).bit_length() - 1 for m in mascaras]
    linhas = []
    for y in range(altura):
        linha = []
        for x in range(largura):
            pixel, = struct.unpack_from(formato, dados, inicio + y * passo + 4 * x)
            linha.append(tuple((pixel & m) >> d for m, d in zip(mascaras, deslocamentos)))
        linhas.append(linha)
    return linhas


def esperado(imagem, largura, altura, px, py):
    quadro = [[(0, 0, 0)] * largura for _ in range(altura)]
    for y, linha in enumerate(imagem):
        for x, cor in enumerate(linha):
            if cor != MAGENTA and 0 <= px + x < largura and 0 <= py + y < altura:
                quadro[py + y][px + x] = cor
    return quadro


def diferentes(janela, imagem, px, py):
    """How many of the window's pixels differ from the picture at (px, py) on black; the window must be 800 x 600."""
    quadro = ler_janela(janela)
    if len(quadro) != 600 or len(quadro[0]) != 800:
        raise SystemExit(f"FAIL: the window is {len(quadro[0])} x {len(quadro)}, not 800 x 600")
    return sum(a != b for linha_a, linha_b in zip(quadro, esperado(imagem, 800, 600, px, py))
               for a, b in zip(linha_a, linha_b))
