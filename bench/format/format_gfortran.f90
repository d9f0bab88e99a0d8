! The reference side of the formatted I/O benchmark, linked into the benchmark program so that
! both runtimes run interleaved in one process on the same values and files. Each routine
! opens the file, transfers all n single precision values in one statement and closes it;
! ios returns the transfer's status.
!   mode 1: (1P,6E14.6)   2: (6F14.6)   3: list-directed
module format_gfortran
  use iso_c_binding
  implicit none
contains
  function file_name(path, len) result(name)
    character(kind=c_char), intent(in) :: path(*)
    integer(c_int), value :: len
    character(len=len) :: name
    integer :: i
    do i = 1, len
      name(i:i) = path(i)
    end do
  end function

  subroutine gf_write(mode, n, x, path, len, ios) bind(C, name='gf_write')
    integer(c_int), value :: mode, n, len
    real(c_float), intent(in) :: x(n)
    character(kind=c_char), intent(in) :: path(*)
    integer(c_int), intent(out) :: ios
    open(10, file=file_name(path, len), status='replace', form='formatted', iostat=ios)
    if (ios /= 0) return
    select case (mode)
    case (1)
      write(10, '(1P,6E14.6)', iostat=ios) x
    case (2)
      write(10, '(6F14.6)', iostat=ios) x
    case default
      write(10, *, iostat=ios) x
    end select
    close(10)
  end subroutine

  subroutine gf_read(mode, n, y, path, len, ios) bind(C, name='gf_read')
    integer(c_int), value :: mode, n, len
    real(c_float), intent(out) :: y(n)
    character(kind=c_char), intent(in) :: path(*)
    integer(c_int), intent(out) :: ios
    open(10, file=file_name(path, len), status='old', form='formatted', iostat=ios)
    if (ios /= 0) return
    select case (mode)
    case (1)
      read(10, '(1P,6E14.6)', iostat=ios) y
    case (2)
      read(10, '(6F14.6)', iostat=ios) y
    case default
      read(10, *, iostat=ios) y
    end select
    close(10)
  end subroutine
end module
